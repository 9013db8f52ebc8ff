#pragma once
// Root writes anywhere: as root, the life of this object runs with the effective user id of "nobody", so folder
// and file rights take effect; any other user stays as it is.

#include <gtest/gtest.h>
#include <unistd.h>

class AsOrdinaryUser {
 public:
  AsOrdinaryUser() : root_(geteuid() == 0) {
    if (root_) EXPECT_EQ(seteuid(kNobody), 0);
  }
  ~AsOrdinaryUser() {
    if (root_) EXPECT_EQ(seteuid(0), 0);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
  static constexpr uid_t kNobody = 65534;

 private:
  bool root_;
};
