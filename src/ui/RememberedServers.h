#pragma once

#include <functional>
#include <string>
#include <vector>

// Asks one URL whether a server answers; empty when none does.
using ServerProbe = std::function<std::string(const std::string& url)>;

// The probe of a remembered server: a GET with the 2-second limit.
std::string ProbeRememberedServer(const std::string& url);

// Probes every URL at the same time, each on a thread of its own, and returns those that
// answered in their given order. Returns once the slowest probe has ended, so dead servers cost
// one time limit together, not one each.
std::vector<std::string> FindLiveServers(const std::vector<std::string>& urls,
                                         const ServerProbe& probe = ProbeRememberedServer);
