/*
 * Writes messages to stderr through one helper and counts protocol errors; a strict flag, whose
 * starting value is set at build time, decides whether such an error also ends the program.
 */
#include "platform/report.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/system.h"
#include "platform/trace.h"

namespace platform {
namespace {

#ifdef VELLUMRIG_STRICT_PROTOCOL_ERRORS
bool g_strict = true;
#else
bool g_strict = false;
#endif
unsigned long g_untrapped = 0;

void SayLine(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), message.c_str());
  std::fflush(stderr);
}

}  // namespace

void Fatal(const std::string& message) {
  SayLine(message);
  std::exit(1);
}

void NoteOnce(const std::string& topic, const std::string& message) {
  static std::set<std::string> said;
  // The topic alone decides: a different message under a known topic is dropped.
  if (!said.insert(topic).second) return;
  SayLine(message);
}

void UntrappedProtocolError(const std::function<std::string()>& describe) {
  ++g_untrapped;
  // `describe` is called only in strict mode, so otherwise its text is never built.
  if (g_strict) Fatal(describe());
}

unsigned long UntrappedProtocolErrors() { return g_untrapped; }

void SetStrictProtocolErrors(bool strict) { g_strict = strict; }

}  // namespace platform
