// This process as the reader instance of the simulated SDK's peer mode
// (termb/README.md): TERMB_SIM_PEER names it, so the simulator loaded here
// serves the copies that programs started from here load (call simReset,
// or any other export, once it is set).
#ifndef TESTS_SUPPORT_SIM_PEER_H
#define TESTS_SUPPORT_SIM_PEER_H

#include <string>

#include "platform_util.h"

namespace support {

// This process's id in decimal.
std::string OwnProcessId();

// TERMB_SIM_PEER set to this process's id while it lives.
class SimPeerReader {
public:
    SimPeerReader() : m_env("TERMB_SIM_PEER", OwnProcessId()) {}

private:
    ScopedEnv m_env;
};

}  // namespace support

#endif
