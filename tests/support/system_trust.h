#pragma once
// A test CA made trusted by the system for a while, where a test may change the system's trust store.

#include <string>
#include <vector>

/// On Windows (under Wine, which asks no one) the CA certificate in the PEM file `caFile` joins the current
/// user's root store until the destructor takes it out again. Elsewhere the system's store is not a test's to
/// change: nothing happens and trusted() is false.
class SystemTrust {
 public:
  explicit SystemTrust(const std::string& caFile);
  ~SystemTrust();
  SystemTrust(const SystemTrust&) = delete;
  SystemTrust& operator=(const SystemTrust&) = delete;

  bool trusted() const { return trusted_; }

 private:
  std::vector<unsigned char> certificate_;  // DER
  bool trusted_ = false;
};
