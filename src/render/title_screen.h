// The title picture: the screen when no track is loaded (the menu is drawn
// over it), and the background of the progress screen.
#pragma once

struct Overlay;

// The picture as a square as high as the screen, centred; on a wider
// screen its outer columns are drawn out to the sides, darkening towards
// the edges, so no black bars show.
void draw_title_picture(const Overlay& overlay);

// Clears colour (to black) and depth, leaving the clear colour as it was.
void clear_to_black();

// Clears the frame and draws the title picture, nothing else.
void draw_title_screen();
