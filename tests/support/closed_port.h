#pragma once

/// A loopback port on which nothing listens (opened for a moment to find it, then closed).
unsigned closedPort();
