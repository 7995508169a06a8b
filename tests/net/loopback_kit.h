// Helpers of the tests that run bermline-server and clients as programs on
// loopback.
#pragma once

#include <string>
#include <vector>

// A port free on loopback just now.
int free_port();

// The result rows ("No. | Bike | ...") of the first results table printed.
std::vector<std::string> result_rows(const std::string& out);
