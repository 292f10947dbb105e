// What this process's network namespace has sent, from its own counters
// (/proc/net/snmp holds the counters of the reader's namespace): for rig tests
// that show a request was never sent, wherever it could have gone. A datagram
// handed to the kernel counts in Ip OutRequests (and Udp OutDatagrams) once
// it is routed, whether it then reaches anyone or not (loopback, the
// computer's own address, an address no neighbour answers); one that no
// route takes counts in Ip OutNoRoutes. Read them before and after the step,
// on the thread that sends (sending is done when the call returns), with no
// other sender in the namespace.
#pragma once

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace corvex::rig {

struct SendCounters {
    long ipOutRequests = -1;
    long ipOutNoRoutes = -1;
    long udpOutDatagrams = -1;

    // The namespace's counters now; a field stays -1 when it cannot be read.
    static SendCounters Now()
    {
        SendCounters c;
        std::ifstream in("/proc/net/snmp");
        std::string names, values;
        while (std::getline(in, names) && std::getline(in, values)) {
            std::istringstream n(names), v(values);
            std::string group, name, value;
            if (!(n >> group) || !(v >> value) || value != group) continue;
            while (n >> name && v >> value) {
                if (group == "Ip:" && name == "OutRequests") c.ipOutRequests = std::stol(value);
                if (group == "Ip:" && name == "OutNoRoutes") c.ipOutNoRoutes = std::stol(value);
                if (group == "Udp:" && name == "OutDatagrams") c.udpOutDatagrams = std::stol(value);
            }
        }
        return c;
    }
    bool Valid() const { return ipOutRequests >= 0 && ipOutNoRoutes >= 0 && udpOutDatagrams >= 0; }
    bool operator==(const SendCounters &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const SendCounters &c)
{
    return os << "{Ip OutRequests " << c.ipOutRequests << ", Ip OutNoRoutes " << c.ipOutNoRoutes
              << ", Udp OutDatagrams " << c.udpOutDatagrams << "}";
}

} // namespace corvex::rig
