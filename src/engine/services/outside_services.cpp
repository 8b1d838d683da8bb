/*
 * Ties the local services into one hub that the game reaches through current(). Requests are
 * journaled and either answered at once, as reachability is, or left for advance(), which moves
 * the location, ads and social services on and then delivers the country answers. Links go to a
 * separate desktop process whose pid is kept until it has been reaped.
 */
#include "engine/services/outside_services.h"

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

extern char** environ;

namespace wf {
namespace {
OutsideServices* g_current = nullptr;
}

// The services are built on references to settings_ and journal_, so those two members must stay
// declared ahead of them. The hub built last becomes the current one.
OutsideServices::OutsideServices(ServiceSettings settings, const std::filesystem::path& journalFile,
                                 bool window)
    : settings_(std::move(settings)),
      journal_(journalFile),
      window_(window),
      location_(settings_, journal_),
      country_(settings_, journal_),
      ads_(settings_, journal_),
      social_(settings_, journal_),
      dialogs_(journal_) {
  g_current = this;
}

OutsideServices::~OutsideServices() {
#ifndef __EMSCRIPTEN__
  for (int pid : openers_) {
    int status = 0;
    waitpid(pid, &status, WNOHANG);  // one still running is the system's to reap
  }
#endif
  // A newer hub may have taken over g_current; an older one going away must not clear it.
  if (g_current == this) g_current = nullptr;
}

OutsideServices* OutsideServices::current() {
  return g_current;
}

bool OutsideServices::internetReachable() {
  journal_.record("reachability", "check", {{"reachable", settings_.reachable}});
  return settings_.reachable;
}

void OutsideServices::analyticsEvent(const std::string& name, const nlohmann::json& parameters) {
  journal_.record("analytics", "customEvent", {{"name", name}, {"parameters", parameters}});
}

// The scheme must sit at position 0 in lower case, which also keeps a leading dash out of the
// opener's argument. Non-ASCII bytes and spaces have to arrive percent-encoded: a raw space is
// refused where %20 passes.
bool isOpenableLink(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  for (unsigned char c : url) {
    if (c <= ' ' || c >= 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
  }
  return true;
}

void OutsideServices::openLink(const std::string& url) {
  if (!isOpenableLink(url)) {
    journal_.record("links", "refused", {{"url", url}});
    log::error("services: not opening \"" + url + "\": only plain http(s) links are opened");
    return;
  }
  const bool hand = window_ && settings_.openLinks;
  journal_.record("links", "open", {{"url", url}, {"opener", hand ? "xdg-open" : "none"}});
  if (!hand) return;
#ifdef __EMSCRIPTEN__
  // The page has no desktop opener to hand the link to.
  log::info("services: link " + url);
#else
  // The opener is started directly (no shell), with the link as its one argument.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log::error("services: the desktop's opener (xdg-open) could not be started for " + url);
    return;
  }
  // The opener hands the link on and ends; advance() reaps it, so the game never waits on it.
  openers_.push_back(pid);
#endif
}

void OutsideServices::quitApplication() {
  journal_.record("application", "quit");
  if (quit_) quit_();
}

void OutsideServices::setScreenNeverSleeps() {
  journal_.record("screen", "neverSleep");
}

void OutsideServices::advance(float realSeconds, double now, World& world) {
#ifndef __EMSCRIPTEN__
  // waitpid gives 0 while the opener still runs, its pid once it has ended and -1 on an error such
  // as no such child; the last two both drop the entry.
  std::erase_if(openers_, [](int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
#endif
  location_.advance(realSeconds, now);
  ads_.advance(realSeconds);
  social_.advance();
  // Runs last, so a lookup requested by a social callback in this call is answered in the same
  // frame. An answer leaves the queue before it is sent, so one without a receiver is logged and
  // not retried.
  country_.deliver([&](const std::string& receiver, const std::string& country) {
    SceneObject* target = world.findObject(receiver);
    if (!target || !target->sendMessage("CallTermsAndCondition", Value(country))) {
      log::error("services: the country answer has no receiver named \"" + receiver + "\"");
    }
  });
}

}  // namespace wf
