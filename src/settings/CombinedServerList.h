#pragma once

#include <string>
#include <vector>

// The servers remembered at start: the user's list as it is, then each of the administrator's that
// the user's list does not hold and that came before in the administrator's list, so that the
// administrator's servers are listed once whatever the user's search kept. Entries compare
// exactly, byte by byte.
std::vector<std::string> CombineServerLists(const std::vector<std::string>& user,
                                            const std::vector<std::string>& machine);
