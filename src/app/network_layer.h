// The network layer of the game: the client's table for the main loop
// (connected, the server's clock, warm-up, the exchange, chat, the goodbye
// at shut-down), the ping overlay's figures, and "--connect" at start-up.
#pragma once

struct GameLoop;

// Installs the tables and, when a server was named on the command line,
// sets it so the first exchange contacts it. A race the server starts
// puts the view on the local rider.
void install_network_layer(GameLoop* loop);
