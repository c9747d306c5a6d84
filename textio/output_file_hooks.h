// The calls of the replacement that a test may put a stand-in in the place
// of, and the guard that does so and puts the original back however the
// test ends. For OutputFile's own files and its tests alone.
#pragma once

#include "textio/bytes.h"
#include "textio/hidden_name_hooks.h"
#ifndef _WIN32
#include "textio/output_target.h"
#endif

namespace textio {

#ifndef _WIN32
// The look at an output's name (find_target()). A test puts a stand-in here
// that finds what it wants, to take the constructor through each plan.
using FindTargetCall = Target (*)(const Bytes& name);
extern FindTargetCall find_target_call;
#else
// The call that puts a finished file in the place of an earlier one:
// ReplaceFileW() with the flags that OutputFile gives it. A test puts a
// stand-in here that fails as ReplaceFileW() may, which wine cannot make it.
using ReplaceFileCall = int (*)(const wchar_t* target, const wchar_t* replacement);
extern ReplaceFileCall replace_file_call;
#endif

// Puts `stand_in` in the place of the call `hook` for its lifetime.
template <typename Call>
class StandIn {
 public:
  StandIn(Call& hook, Call stand_in) : hook_(hook), original_(hook) { hook_ = stand_in; }
  ~StandIn() { hook_ = original_; }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

 private:
  Call& hook_;
  Call original_;
};

}  // namespace textio
