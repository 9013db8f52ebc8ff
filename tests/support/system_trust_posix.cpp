/*
 * Off Windows the path is ignored and trusted_ keeps its false default.
 */
#include "system_trust.h"

SystemTrust::SystemTrust(const std::string&) {}

SystemTrust::~SystemTrust() = default;
