/*
 * Merges two lists in order, with a set tracking what is listed.
 */
#include "CombinedServerList.h"

#include <set>

std::vector<std::string> CombineServerLists(const std::vector<std::string>& user,
                                            const std::vector<std::string>& machine) {
  std::vector<std::string> combined = user;
  std::set<std::string> listed(user.begin(), user.end());
  for (const std::string& url : machine) {
    // For example, {a, a} with {b, a, b} gives {a, a, b}.
    if (listed.insert(url).second) combined.push_back(url);
  }
  return combined;
}
