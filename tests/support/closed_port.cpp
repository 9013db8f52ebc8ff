/*
 * Makes a temporary peer to let the system pick a free loopback port, then returns that port after
 * the peer is destroyed and stops listening.
 */
#include "support/closed_port.h"

#include "support/loopback_peer.h"

unsigned closedPort() { return static_cast<unsigned>(LoopbackPeer("closed port").port()); }
