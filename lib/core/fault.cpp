/*
 * Loaders fill a Fault with refused or broken and pass on their false result; report_fault later
 * turns it into output and an exit status.
 */
#include "fault.h"

#include <cstdio>
#include <utility>

#include "check.h"

bool refused(Fault& fault, std::string text) {
  fault = Fault{FaultKind::Refused, std::move(text), nullptr, nullptr, 0};
  return false;
}

bool broken(Fault& fault, const char* check, std::string reason, const char* file, int line) {
  fault = Fault{FaultKind::Broken, std::move(reason), check, file, line};
  return false;
}

int report_fault(const Fault& fault) {
  // The reason goes through "%s" so a percent sign in it is printed as is; this call never
  // returns.
  if (fault.kind == FaultKind::Broken) fatal_assertion_msg(fault.check, fault.file, fault.line, "%s", fault.reason.c_str());
  fputs(fault.reason.c_str(), stdout);
  fflush(stdout);
  fflush(stderr);
  return 1;
}
