// The texture cache's graphics side: mip chains uploaded to the card,
// replaced for animations and freed by the clean-up between races.
#pragma once

#include <cstdint>

// Creates a card texture from a mip chain (level 0 first, each smaller
// level directly after it, down to 1 x 1) and returns its id, 0 on failure.
int upload_texture(const uint8_t* levels, int width, int height, int channels, bool repeat_s, bool repeat_t);

// Installs the card as the texture cache's uploader (once a context exists).
void install_texture_uploader();
