/*
 * Builds the service settings in layers: the defaults, then a JSON file, then command-line flags,
 * with later layers overriding earlier ones. One table maps each dotted key to a setter that
 * checks a value before storing it, and both sources go through it by way of apply(). The first
 * bad key or value ends the load with a message.
 */
#include "engine/services/service_settings.h"

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace wf {
namespace {

using Json = nlohmann::json;
using Setter = std::function<bool(ServiceSettings&, const Json&)>;

// Makes the setter for a plain member, with the accepted JSON kind picked at compile time from the
// member's type. Nothing is converted between kinds: a bool setting refuses 1 and "true", and a
// number setting refuses "2".
template <class T>
Setter setter(T ServiceSettings::*member) {
  return [member](ServiceSettings& s, const Json& v) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!v.is_boolean()) return false;
      s.*member = v.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!v.is_string()) return false;
      s.*member = v.get<std::string>();
    } else {
      if (!v.is_number()) return false;
      T value = v.get<T>();
      if (!(value >= 0)) return false;  // times and counts: never negative, never NaN
      s.*member = value;
    }
    return true;
  };
}

// For text settings with a fixed set of words. The match is exact, so "Fix" is refused where "fix"
// is allowed.
Setter oneOf(std::string ServiceSettings::*member, std::vector<std::string> allowed) {
  return [member, allowed](ServiceSettings& s, const Json& v) {
    if (!v.is_string()) return false;
    for (const std::string& a : allowed) {
      if (v.get<std::string>() == a) {
        s.*member = a;
        return true;
      }
    }
    return false;
  };
}

// Coordinates need a setter of their own because they may be negative. Both ends count: with a
// limit of 90, -90 and 90 pass and 90.5 does not.
Setter coordinate(double ServiceSettings::*member, double limit) {
  return [member, limit](ServiceSettings& s, const Json& v) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    if (!(d >= -limit && d <= limit)) return false;
    s.*member = d;
    return true;
  };
}

// Keys are flat names that contain dots: {"location": {"country": "DE"}} is refused as the unknown
// key "location". A new setting needs a row here before the file or a flag can set it.
const std::map<std::string, Setter, std::less<>>& keys() {
  static const std::map<std::string, Setter, std::less<>> table = {
      {"reachable", setter(&ServiceSettings::reachable)},
      {"location.enabled", setter(&ServiceSettings::locationEnabled)},
      {"location.outcome", oneOf(&ServiceSettings::locationOutcome, {"fix", "timeout", "fail"})},
      {"location.seconds", setter(&ServiceSettings::locationSeconds)},
      {"location.country", setter(&ServiceSettings::country)},
      {"location.latitude", coordinate(&ServiceSettings::latitude, 90)},
      {"location.longitude", coordinate(&ServiceSettings::longitude, 180)},
      {"ads.primary.fill", setter(&ServiceSettings::primaryFill)},
      {"ads.video.fill", setter(&ServiceSettings::videoFill)},
      {"ads.secondary.fill", setter(&ServiceSettings::secondaryFill)},
      {"ads.homescreen.fill", setter(&ServiceSettings::homeScreenFill)},
      {"ads.loadSeconds", setter(&ServiceSettings::loadSeconds)},
      {"ads.closeDelay", setter(&ServiceSettings::closeDelay)},
      {"ads.video.seconds", setter(&ServiceSettings::videoSeconds)},
      {"ads.video.fails", setter(&ServiceSettings::videoFails)},
      {"ads.video.failAt", setter(&ServiceSettings::videoFailAt)},
      {"social.login", setter(&ServiceSettings::loginSucceeds)},
      {"social.userId", setter(&ServiceSettings::userId)},
      {"social.share", oneOf(&ServiceSettings::shareResult, {"posted", "cancelled", "error"})},
      {"social.invite", oneOf(&ServiceSettings::inviteResult, {"sent", "cancelled", "error"})},
      {"links.open", setter(&ServiceSettings::openLinks)},
  };
  return table;
}

bool apply(ServiceSettings& s, const std::string& key, const Json& value, const std::string& where,
           std::string& error) {
  auto it = keys().find(key);
  if (it == keys().end()) {
    std::string known;
    for (const auto& [name, set] : keys())
      known += (known.empty() ? "" : ", ") + name;
    error = where + ": unknown service setting \"" + key + "\" (known: " + known + ")";
    return false;
  }
  if (!it->second(s, value)) {
    error = where + ": the service setting \"" + key + "\" cannot be " + value.dump();
    return false;
  }
  return true;
}

}  // namespace

// Works on a local copy, so `out` is untouched on failure. Read `error` only after a false result,
// since a flag accepted on its second try leaves a message behind.
bool loadServiceSettings(const std::filesystem::path& file, const std::vector<std::string>& flags,
                         ServiceSettings& out, std::string& error) {
  ServiceSettings s;
  std::error_code ec;
  // A missing file leaves the defaults; an empty one is an error, because it does not parse as a
  // JSON object.
  if (std::filesystem::exists(file, ec)) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    Json j = Json::parse(text.str(), nullptr, false);
    if (!in || j.is_discarded() || !j.is_object()) {
      error = file.string() + ": expected a JSON object of service settings";
      return false;
    }
    for (const auto& [key, value] : j.items()) {
      if (!apply(s, key, value, file.string(), error)) return false;
    }
  }
  for (const std::string& flag : flags) {
    // Split at the first '=', so the value may hold more of them: social.userId=a=b sets "a=b".
    std::size_t eq = flag.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "--service " + flag + ": expected KEY=VALUE";
      return false;
    }
    std::string key = flag.substr(0, eq);
    std::string text = flag.substr(eq + 1);
    // A value that reads as JSON (true, 2.5, "x") is taken as such; anything else is text.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded() || value.is_object() || value.is_array() || value.is_null())
      value = text;
    // A text setting may look like a number (an id): it is then taken as the text it is.
    if (!value.is_string() && apply(s, key, text, "--service " + flag, error)) continue;
    // Reached by strings and by values whose text form was refused. For location.seconds=2.5 the
    // text "2.5" fails the number setter, then the number 2.5 passes here; social.userId=42 was
    // already taken as text above.
    if (!apply(s, key, value, "--service " + flag, error)) return false;
  }
  out = std::move(s);
  return true;
}

}  // namespace wf
