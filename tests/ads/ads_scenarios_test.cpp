// The ad manager in the real game, headless, with the outside world answering as the service
// settings say: the placements and their fallback, the rewarded video and the countdown it buys,
// consent by region, the first-run terms panel, the native dialogs, the analytics catalogue and
// offline runs. Each scenario reads what the game asked of the world in services.jsonl.
#include <fstream>
#include <set>

#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {
namespace {

using nlohmann::json;

// Scripts a call of op on the ad manager at t seconds into the run.
json ads(double t, const std::string& op, json arg = nullptr) {
  return invoke(t, "AdsManager", "AdsManager", op, arg);
}
// False for a missing object as well as for one switched off; a test that needs the object to be
// gone compares object() with nullptr instead.
bool active(const GameRun& run, const std::string& path) {
  const json* o = run.object(path);
  return o && (*o)["active"].get<bool>();
}

std::vector<json> journal(const TempDir& data) {
  std::vector<json> lines;
  std::ifstream in(data / "services.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    // Parsing without exceptions turns a broken line into a discarded value, so the test fails
    // showing that line instead of aborting.
    json j = json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << line;
    lines.push_back(j);
  }
  return lines;
}
// Keeps the journal's order, so index 0 is the earliest matching call.
std::vector<json> entries(const std::vector<json>& lines, const std::string& service,
                          const std::string& call) {
  std::vector<json> out;
  for (const json& l : lines) {
    if (l["service"] == service && l["call"] == call) out.push_back(l);
  }
  return out;
}
// The analytics events sent, name and parameters.
std::vector<json> analytics(const std::vector<json>& lines) {
  std::vector<json> out;
  for (const json& l : entries(lines, "analytics", "customEvent"))
    out.push_back({{"name", l["name"]}, {"parameters", l["parameters"]}});
  return out;
}
// Parameters must match as a whole. With the default, an event that carried any parameters does
// not count as sent.
bool sent(const std::vector<json>& lines, const std::string& name,
          json parameters = json::object()) {
  for (const json& e : analytics(lines)) {
    if (e["name"] == name && e["parameters"] == parameters) return true;
  }
  return false;
}

// Owns the data folder for as long as the results are in use, so a test can start a second run on
// the same install.
struct ServiceRun {
  TempDir data;
  GameRun game;
  std::vector<json> lines;
};
// One headless run of `seconds` on a fresh install (or `data` given), US by default.
void play(ServiceRun& r, double seconds, std::vector<json> events,
          std::vector<std::string> settings = {}) {
  // The networks fill unless the case says otherwise.
  std::vector<std::string> args = {"--frames", frames(seconds), "--service", "reachable=true"};
  // These follow reachable=true on the command line, and the offline cases rely on the later value
  // winning.
  for (const std::string& s : settings) {
    args.push_back("--service");
    args.push_back(s);
  }
  r.game = runGame(r.data.path(), args, json{{"events", events}});
  // A fatal assertion needs a function that returns void, which is why the results come back
  // through r.
  ASSERT_EQ(r.game.exitCode, 0) << r.game.output;
  r.lines = journal(r.data);
}

// Mission 1 from the menu; its objective dialog's OK starts the countdown at about 5.8 s.
std::vector<json> missionOne(std::vector<json> more = {}) {
  std::vector<json> e = {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0"), tap(5.8, "OkButton")};
  e.insert(e.end(), more.begin(), more.end());
  return e;
}

// ---- placements -------------------------------------------------------------------------------

struct Placement {
  // One way to bring up an interstitial. No event closes the ad, so it is still up when the run
  // ends after `seconds`.
  const char* name;
  double seconds;
  std::vector<json> events;
};
// The failed level is reached through play, by 250 damage to each friend at 7 s, while the
// completed one is called on the controller directly.
const std::vector<Placement>& placements() {
  static const std::vector<Placement> list = {
      {"pause", 9.0, missionOne({key(8.0, "Escape")})},
      {"level failed", 11.0,
       missionOne(
           {invoke(7.0, "Mission1/Friends/Friend0", "CharacterDamage", "ApplyDamage", 250),
            invoke(7.0, "Mission1/Friends/Friend1", "CharacterDamage", "ApplyDamage", 250)})},
      {"level complete", 11.0,
       missionOne({invoke(7.0, "GameplayController", "GameplayScript_Handler",
                          "levelFail_CompleteStatusEvent", true)})},
      {"settings dialog", 3.5, {tap(2.2, "SettingsButton"), tap(2.4, "MoreSettingsButton")}},
  };
  return list;
}

// Where an interstitial came from: the shows of the networks, by network.
std::vector<std::string> shownBy(const std::vector<json>& lines) {
  std::vector<std::string> out;
  for (const json& l : entries(lines, "ads", "show")) {
    // An entry with "ready" records a show that was asked for with nothing cached, so no ad came
    // up and it is not counted.
    if (!l.contains("ready")) out.push_back(l["network"]);
  }
  return out;
}

// Three runs per placement: both networks fill, only the video network fills, and neither does.
// The request count stays 2 even with nothing shown, since a placement asks for the next ad
// whatever the outcome.
TEST(AdPlacements, EachPlacementShowsAnInterstitialAndFallsBackToTheVideoNetwork) {
  for (const Placement& p : placements()) {
    SCOPED_TRACE(p.name);
    ServiceRun filled;
    play(filled, p.seconds, p.events);
    EXPECT_EQ(shownBy(filled.lines), std::vector<std::string>{"LocalInterstitials"});
    EXPECT_TRUE(active(filled.game, "AdOverlay")) << "the house ad is up";
    EXPECT_EQ(filled.game.field("AdOverlay", "ServicePanel", "kind"), "interstitial");
    // A new primary interstitial is on its way after the placement asked.
    EXPECT_EQ(entries(filled.lines, "ads", "request").size(), 2u);

    ServiceRun fallback;
    play(fallback, p.seconds, p.events, {"ads.primary.fill=false"});
    EXPECT_EQ(shownBy(fallback.lines), std::vector<std::string>{"LocalVideo"});
    EXPECT_TRUE(active(fallback.game, "AdOverlay"));

    ServiceRun empty;
    play(empty, p.seconds, p.events, {"ads.primary.fill=false", "ads.video.fill=false"});
    EXPECT_TRUE(shownBy(empty.lines).empty());
    EXPECT_EQ(empty.game.object("AdOverlay"), nullptr);
    EXPECT_EQ(entries(empty.lines, "ads", "request").size(), 2u) << "asked again all the same";
  }
}

TEST(AdPlacements, TheInterstitialClosesOnlyAfterItsDelayAndHoldsTheGameMeanwhile) {
  auto events = missionOne({key(8.0, "Escape")});
  ServiceRun early;
  // The pause at 8 s brings the ad up, so at 10 s only two of its three seconds have passed and
  // the timer stands where the close button will be.
  play(early, 10.0, events);
  ASSERT_TRUE(active(early.game, "AdOverlay"));
  EXPECT_FALSE(active(early.game, "AdOverlay/AdClose")) << "no close before 3 s";
  EXPECT_TRUE(active(early.game, "AdOverlay/AdCloseTimer"));
  // Added after the early run was made; at 11.5 s the ad has been up for about 3.5 s and can be
  // closed.
  events.push_back(tap(11.5, "AdClose"));
  ServiceRun closed;
  play(closed, 12.5, events);
  EXPECT_EQ(closed.game.object("AdOverlay"), nullptr);
  ASSERT_EQ(entries(closed.lines, "ads", "closed").size(), 1u);
  // The pause screen is still up under it; the game's clock did not move while the ad was up.
  EXPECT_TRUE(active(closed.game, "GameplayCanvas/PauseScreen"));
}

TEST(AdPlacements, LeavingTheLevelListShowsTheHomeScreenAdOnceOneIsCached) {
  // Two visits to the level list. Leaving the first finds no cached ad but sets off caching, and
  // the 1.8 s until the second is left are enough for that ad to arrive.
  std::vector<json> events = {tap(2.2, "PlayButton"), tap(2.4, "LevelSelectionBack"),
                              tap(4.0, "PlayButton"), tap(4.2, "LevelSelectionBack")};
  ServiceRun r;
  play(r, 4.5, events);
  auto shows = entries(r.lines, "ads", "show");
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_EQ(shows[0]["network"], "LocalHomeScreen");
  EXPECT_EQ(shows[0]["ready"], false) << "nothing cached before the first visit";
  EXPECT_EQ(shows[1]["network"], "LocalHomeScreen");
  EXPECT_FALSE(shows[1].contains("ready"));
  EXPECT_EQ(entries(r.lines, "ads", "cache").size(), 2u);
  ServiceRun unfilled;
  play(unfilled, 4.5, events, {"ads.homescreen.fill=false"});
  EXPECT_TRUE(shownBy(unfilled.lines).empty());
}

// ---- rewarded video -------------------------------------------------------------------------

double countdown(const GameRun& run) {
  // Comes from the dump at the end of the run, so the length of a run decides the moment that is
  // measured.
  return run.field("Mission1/Countdown", "TimerScript", "time").get<double>();
}

TEST(RewardedVideo, OnlyAFinishedVideoAddsTheCountdownTimeAndTheGameWaitsUnderIt) {
  // The offer's button at 8 s; the video is 8 s long.
  auto offer =
      missionOne({invoke(8.0, "GameplayController", "GameplayScript_Handler", "rewardedTimer")});
  // Ends at the moment of the offer, which gives the countdown value the other runs are compared
  // with.
  ServiceRun before;
  play(before, 8.0, offer);
  const double atOffer = countdown(before.game);

  ServiceRun watching;
  // At 12 s the video is about 4 of its 8 s in, so the progress bar should stand near one half.
  play(watching, 12.0, offer);
  ASSERT_TRUE(active(watching.game, "AdOverlay"));
  EXPECT_EQ(watching.game.field("AdOverlay", "ServicePanel", "kind"), "video");
  EXPECT_NEAR(countdown(watching.game), atOffer, 0.05) << "the countdown waits under the video";
  EXPECT_GT(watching.game.field("AdOverlay/VideoProgressBack/VideoProgress", "Image", "fillAmount")
                .get<double>(),
            0.4);

  // `more` holds the player's answer to the video and `added` the seconds the countdown should
  // gain. The failed case has no tap, because that video ends by itself.
  struct Case {
    const char* name;
    std::vector<json> more;
    std::vector<std::string> settings;
    const char* result;
    double added;
  } cases[] = {
      {"finished", {tap(16.5, "VideoClose")}, {}, "finished", 60},
      {"skipped", {tap(10.0, "VideoSkip")}, {}, "skipped", 0},
      {"failed", {}, {"ads.video.fails=true", "ads.video.failAt=1"}, "failed", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto events = offer;
    events.insert(events.end(), c.more.begin(), c.more.end());
    ServiceRun r;
    play(r, 18.0, events, c.settings);
    auto closed = entries(r.lines, "ads", "closed");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]["result"], c.result);
    EXPECT_EQ(r.game.object("AdOverlay"), nullptr);
    // The completion event goes with the reward: it must be there for the finished video and
    // absent for the other two.
    EXPECT_EQ(sent(r.lines, "AdManager: LocalVideo", {{"Rewareded Event ", "Completed"}}),
              c.added > 0);
    // The countdown ran on for the time the game was not held.
    const double heldFor = std::string(c.result) == "finished" ? 8.5 : (c.added ? 0 : 2.0);
    (void)heldFor;
    // At most 10 s run off the countdown between 8 and 18 s. The finished case is held until 16.5
    // s and loses about 1.5 s of its added 60; the skipped one is held until 10 s and loses about
    // 8. The band from 10.5 to 1.0 below covers these and the failed case.
    EXPECT_GT(countdown(r.game), atOffer + c.added - 10.5);
    EXPECT_LT(countdown(r.game), atOffer + c.added - 1.0);
  }
}

// Mission 1's real offer: its 90 s countdown runs out, the offer comes up, and the video bought
// from it gives the mission another minute instead of the failed screen.
TEST(RewardedVideo, MissionOnesCountdownOfferReallyAddsAMinute) {
  // The countdown starts with the objective's OK at 5.8 s and offers at 0.5 s left (~95.3 s).
  auto events = missionOne({tap(96.0, "WatchVideoButton"), tap(105.0, "VideoClose")});
  ServiceRun offered;
  // Stops before the tap at 96 s, so the same events show the offer still open.
  play(offered, 95.8, events);
  ASSERT_TRUE(active(offered.game, "GameplayCanvas/RewardedAd"));
  ServiceRun bought;
  play(bought, 110.0, events);
  EXPECT_FALSE(active(bought.game, "GameplayCanvas/RewardedAd"));
  EXPECT_FALSE(active(bought.game, "GameplayCanvas/FailedScreen"));
  // The video is closed at 105 s with about 60.5 s on the countdown, and some 5 s of that are gone
  // by 110 s, leaving about 55.
  EXPECT_GT(countdown(bought.game), 50.0);
  EXPECT_LT(countdown(bought.game), 60.5);
  // The offer and the video must not leave the countdown stopped.
  EXPECT_EQ(bought.game.field("Mission1/Countdown", "TimerScript", "stopTimer"), false);
}

// ---- consent ---------------------------------------------------------------------------------

TEST(Consent, OnlyEuAndUkPlayersAreAskedAndOkRecordsConsent) {
  // The country is given as a code or as a name, and the comparison is case-sensitive: "de" is
  // treated as outside the list and is not asked.
  struct Case {
    const char* country;
    const char* event;
    bool asked;
  } cases[] = {{"DE", "EU-Country: DE", true},           {"GB", "EU-Country: GB", true},
               {"England", "EU-Country: England", true}, {"SI", "EU-Country: SI", true},
               {"US", "Non EU-Country: US", false},      {"de", "Non EU-Country: de", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    ServiceRun r;
    // Long enough for the region check to answer at about 3 s, with nobody there to press a button
    // of the dialog.
    play(r, 4.5, {}, {std::string("location.country=") + c.country});
    EXPECT_TRUE(sent(r.lines, c.event));
    EXPECT_EQ(entries(r.lines, "dialog", "show").size(), c.asked ? 1u : 0u);
    EXPECT_EQ(active(r.game, "NativeDialog"), c.asked);
    // A player outside the list is recorded as consenting straight away. One who is asked has no
    // consent saved while the dialog is still open.
    EXPECT_EQ(r.game.dump["prefs"].value("TC_Consent", 0), c.asked ? 0 : 1);
    EXPECT_EQ(entries(r.lines, "location", "stop").size(), 1u);
  }
}

TEST(Consent, OkAcceptsForGoodAndTermsOpensThePrivacyLinkAndAsksAgain) {
  ServiceRun r;
  play(r, 6.0, {tap(5.0, "DialogOk")}, {"location.country=FR"});
  auto shown = entries(r.lines, "dialog", "show");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["title"], "Terms and Condition");
  EXPECT_EQ(shown[0]["message"],
            "Wildfront is Free to Play. Your use of Wildfront is subject to our Terms of Services "
            "and Privacy Policy which can be found here. Tap OK to accept our Terms and Privacy "
            "Policy.");
  EXPECT_EQ(shown[0]["buttons"], json::array({"Ok", "Terms and Conditions"}));
  EXPECT_EQ(r.game.dump["prefs"]["TC_Consent"], 1);
  EXPECT_TRUE(sent(r.lines, "User gave consent to Terms and Conditions"));
  EXPECT_FALSE(active(r.game, "MenuCanvas/MainMenu/TermsAndConditions"));
  // Reuses the first run's data folder, so the consent saved there decides that no dialog opens.
  GameRun again =
      runGame(r.data.path(), {"--frames", frames(6), "--service", "location.country=FR"});
  EXPECT_EQ(again.object("NativeDialog"), nullptr) << "asked once, for good";

  ServiceRun terms;
  // The terms button opens the link without recording an answer. Losing the focus at 5.5 s, as
  // when a browser comes to the front, then brings the dialog up a second time.
  play(terms, 8.0, {tap(5.0, "DialogTermsandConditions"), at(5.5, {{"focus", false}})},
       {"location.country=FR"});
  EXPECT_TRUE(sent(terms.lines, "User Viewed Terms and Conditions"));
  auto opened = entries(terms.lines, "links", "open");
  ASSERT_EQ(opened.size(), 1u);
  // Account 3 of the build takes the third privacy link.
  EXPECT_EQ(opened[0]["url"], "https://wildfront.example/privacy/account-3");
  EXPECT_EQ(opened[0]["opener"], "none") << "headless runs only journal links";
  // Either a missing key or a value other than 1 counts as no consent.
  EXPECT_FALSE(terms.game.dump["prefs"].contains("TC_Consent") &&
               terms.game.dump["prefs"]["TC_Consent"] == 1);
  EXPECT_EQ(entries(terms.lines, "dialog", "show").size(), 2u) << "the focus loss asks again";
}

TEST(Consent, ALocationThatTimesOutAsksAndStopsTheLocationService) {
  ServiceRun r;
  // The time-out has to run its course first, hence 23 s; a location that fails outright has
  // answered within the 5 s of the next run.
  play(r, 23.0, {}, {"location.outcome=timeout"});
  EXPECT_TRUE(sent(r.lines, "Country: Unable to fetch Country"));
  EXPECT_EQ(entries(r.lines, "location", "stop").size(), 1u);
  // An unknown country is handled like one on the list: the player is asked.
  EXPECT_EQ(entries(r.lines, "dialog", "show").size(), 1u);
  ServiceRun failed;
  play(failed, 5.0, {}, {"location.outcome=fail"});
  EXPECT_TRUE(sent(failed.lines, "Country: Unable to fetch Country"));
  EXPECT_EQ(entries(failed.lines, "location", "stop").size(), 1u);
  ServiceRun disabled;
  // With location switched off nothing is started, so no region answer arrives and no dialog
  // follows.
  play(disabled, 5.0, {}, {"location.enabled=false"});
  EXPECT_TRUE(entries(disabled.lines, "location", "start").empty());
  EXPECT_TRUE(entries(disabled.lines, "dialog", "show").empty());
}

TEST(Consent, TheTermsPanelShowsOnTheVeryFirstRunOnly) {
  ServiceRun r;
  play(r, 2.5, {});
  EXPECT_TRUE(active(r.game, "MenuCanvas/MainMenu/TermsAndConditions"));
  // Saved by showing the panel, not by pressing OK: nothing was pressed in this run, yet the next
  // run on the same folder must not show it.
  EXPECT_EQ(r.game.dump["prefs"]["TermAndCOnditions"], 1);
  GameRun okd = runGame(r.data.path(), {"--frames", frames(2.5)});
  EXPECT_FALSE(active(okd, "MenuCanvas/MainMenu/TermsAndConditions"));
  // A new data folder, so the panel is there again for its OK button to close.
  ServiceRun pressed;
  play(pressed, 2.8, {tap(2.3, "TermsOk")});
  EXPECT_FALSE(active(pressed.game, "MenuCanvas/MainMenu/TermsAndConditions"));
}

// ---- dialogs and links -------------------------------------------------------------------------

TEST(NativeDialogs, ExitAndRatingDialogsAnswerTheirButtons) {
  ServiceRun no;
  // The answer comes 0.3 s after the back key opened the dialog; "No" closes it without the exit
  // event.
  play(no, 3.5, {key(2.3, "Escape"), tap(2.6, "DialogNo")});
  auto exitShown = entries(no.lines, "dialog", "show");
  ASSERT_EQ(exitShown.size(), 1u);
  EXPECT_EQ(exitShown[0]["title"], "Exit Game");
  EXPECT_EQ(exitShown[0]["message"], "Do you really want to exit");
  EXPECT_EQ(no.game.object("NativeDialog"), nullptr);
  EXPECT_FALSE(sent(no.lines, "User exit the game from main menu"));

  ServiceRun dismissed;
  // The second back key finds the dialog open and dismisses it, rather than opening another one.
  play(dismissed, 3.5, {key(2.3, "Escape"), key(2.6, "Escape")});
  EXPECT_EQ(entries(dismissed.lines, "dialog", "dismiss").size(), 1u);
  EXPECT_EQ(entries(dismissed.lines, "dialog", "show").size(), 1u) << "the back key only dismisses";

  ServiceRun yes;
  play(yes, 10.0, {key(2.3, "Escape"), tap(2.6, "DialogYes")});
  // At 60 frames a second the full 10 s would be 600 frames, and the tap comes near frame 156.
  // Fewer than 200 therefore means that the game quit by itself.
  EXPECT_LT(yes.game.dump["frame"].get<int>(), 200);
  EXPECT_TRUE(sent(yes.lines, "User exit the game from main menu"));
  EXPECT_TRUE(sent(yes.lines, "User left the game"));

  ServiceRun rated;
  // Opens the rating dialog by calling the manager directly. Only "Yes" leads to a link; each
  // answer sends its own event.
  play(rated, 3.5, {ads(2.3, "showRateUsDialoug"), tap(2.6, "DialogYes")});
  EXPECT_TRUE(sent(rated.lines, "User Rated from Rate Us Dialoug"));
  auto links = entries(rated.lines, "links", "open");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0]["url"], "https://apps.wildfront.example/details?id=com.wildfront.game");
  ServiceRun notRated;
  play(notRated, 3.5, {ads(2.3, "showRateUsDialoug"), tap(2.6, "DialogNo")});
  EXPECT_TRUE(sent(notRated.lines, "User Did not Rate"));
  EXPECT_TRUE(entries(notRated.lines, "links", "open").empty());
}

TEST(NativeDialogs, MenuLinksAndTheInvitationGoThroughTheAdManager) {
  // The privacy link of the build's account is chosen with the region check's answer (3 s).
  ServiceRun r;
  // The privacy tap at 3.6 s has to come after the region check's answer, or the link would not
  // yet be the account's.
  play(r, 4.5,
       {tap(3.4, "SettingsButton"), tap(3.6, "PrivacyButton"), tap(3.8, "GameSettingBack"),
        tap(4.0, "MoreAppsButton"), tap(4.2, "InviteButton")});
  auto links = entries(r.lines, "links", "open");
  // The privacy page and the developer page; the invitation is a social request and opens no link.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]["url"], "https://wildfront.example/privacy/account-3");
  EXPECT_EQ(links[1]["url"], "https://apps.wildfront.example/developer?id=Wildfront+Studio");
  auto invite = entries(r.lines, "social", "appRequest");
  ASSERT_EQ(invite.size(), 1u);
  EXPECT_EQ(invite[0]["message"], "You should really try this game.");
  EXPECT_EQ(invite[0]["title"], "Check this super game!");
}

// ---- analytics and social --------------------------------------------------------------------

TEST(Analytics, EveryEventOfTheCatalogueCarriesItsNameAndParameters) {
  ServiceRun r;
  // The video asked for at 6.5 s lasts 8 s and is closed at 15 s, before the level is completed at
  // 15.5 s. The log calls follow at 16 s and later, and the rest of the run leaves time for the
  // delayed events.
  play(r, 20.0,
       missionOne({ads(6.5, "showRewardedVideo"), tap(15.0, "VideoClose"),
                   invoke(15.5, "GameplayController", "GameplayScript_Handler",
                          "levelFail_CompleteStatusEvent", true),
                   invoke(16.0, "AdsManager/AdsDemo", "CustomDemoScriptHandler", "recordLogs"),
                   invoke(16.1, "AdsManager/AdsDemo", "CustomDemoScriptHandler", "recordLogs")}));
  EXPECT_TRUE(sent(r.lines, "Level Status", {{"Level Complete", 1}}));
  EXPECT_TRUE(sent(r.lines, "Non EU-Country: US"));
  // The number in the name is the count before the call, so two calls give 0 and 1 while the label
  // ends at 2.
  EXPECT_TRUE(sent(r.lines, "Logs Recorded Number + 0"));
  EXPECT_TRUE(sent(r.lines, "Logs Recorded Number + 1"));
  EXPECT_TRUE(sent(r.lines, "AdManager: LocalVideo", {{"Rewareded Event ", "Completed"}}));
  EXPECT_TRUE(sent(r.lines, "User left the game"));
  std::vector<json> events;
  // Three values in braces make a JSON array, so each entry compares name, parameters and value in
  // that order.
  for (const json& l : entries(r.lines, "social", "appEvent"))
    events.push_back({l["name"], l["parameters"], l["valueToSum"]});
  // The order is part of the check: the level's entry comes last, although the level was completed
  // before either log call.
  EXPECT_EQ(
      events,
      (std::vector<json>{
          {"fb_mobile_level_achieved", {{"fb_description", "Logs Recorded Number + 0"}}, nullptr},
          {"fb_mobile_level_achieved", {{"fb_description", "Logs Recorded Number + 1"}}, nullptr},
          {"fb_mobile_level_achieved", {{"fb_description", "1"}}, nullptr}}));
  EXPECT_EQ(r.game.field("AdsManager/AdsDemo/LogsRecorded", "Text", "text"), "Logs Recorded: 2");
}

TEST(Analytics, SocialLoginKeepsTheUserIdOutOfTheJournalAndShareUsesItsWords) {
  ServiceRun r;
  // The user id is a string that would not turn up by chance, so a plain search of the whole text
  // is enough to find a leak.
  play(r, 3.5, {ads(2.3, "loginSocial"), ads(2.5, "shareAchivementOnSocial", "Recruit")},
       {"social.userId=4242424242"});
  auto login = entries(r.lines, "social", "loginResult");
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0]["loggedIn"], true);
  std::ifstream in(r.data / "services.jsonl");
  // Reads the raw file rather than parsed entries, so the id would be found in any field; the
  // empty braces are the end-of-stream iterator.
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all.find("4242424242"), std::string::npos) << "only a digest of the id";
  // The game's printed output must not contain the id either.
  EXPECT_EQ(r.game.output.find("4242424242"), std::string::npos);
  auto share = entries(r.lines, "social", "shareLink");
  ASSERT_EQ(share.size(), 1u);
  EXPECT_EQ(share[0]["description"],
            "I have unlocked Recruit achivement on this awsome game. wana try?");
  EXPECT_EQ(share[0]["title"], "Achivement Unlocked");
  // The login and share sheets both hide the game, so the speed remembered from before them must
  // be the normal 1, not the 0 of a covered game.
  EXPECT_EQ(r.game.field("AdsManager", "AdsManager", "timeScaleBeforeHiding"), 1.0);
  EXPECT_EQ(r.game.dump["timeScale"], 1.0) << "the game is back at its speed after the sheets";
}

// ---- offline -------------------------------------------------------------------------------

TEST(Offline, EveryNetworkCallOnlyAsksWhetherTheInternetIsThere) {
  ServiceRun r;
  // Tries a pause ad, a rewarded video, a level event, a secondary interstitial and a login, all
  // without a connection. Location is switched off too, as it would write entries of its own.
  play(r, 12.0,
       missionOne({key(7.0, "Escape"),
                   invoke(7.5, "GameplayController", "GameplayScript_Handler", "rewardedTimer"),
                   invoke(8.0, "GameplayController", "GameplayScript_Handler",
                          "levelFail_CompleteStatusEvent", true),
                   ads(8.5, "showSecondaryInterstitial"), ads(8.6, "loginSocial")}),
       {"reachable=false", "location.enabled=false"});
  std::set<std::string> services;
  for (const json& l : r.lines)
    services.insert(l["service"]);
  // The set holds each service name once, so equality means that nothing but reachability was
  // journaled.
  EXPECT_EQ(services, std::set<std::string>{"reachability"});
  // More than five checks show that the calls were really attempted and each stopped at the
  // question.
  EXPECT_GT(entries(r.lines, "reachability", "check").size(), 5u);
  EXPECT_EQ(r.game.object("AdOverlay"), nullptr);
}

// Offline the dialogs still open and the rating link still opens; only the events are dropped.
TEST(Offline, TheRatingDialogStillOpensItsLinkButSendsNothing) {
  ServiceRun r;
  play(r, 3.5, {ads(2.3, "showRateUsDialoug"), tap(2.6, "DialogYes")},
       {"reachable=false", "location.enabled=false"});
  EXPECT_EQ(entries(r.lines, "dialog", "show").size(), 1u);
  ASSERT_EQ(entries(r.lines, "links", "open").size(), 1u);
  EXPECT_EQ(entries(r.lines, "links", "open")[0]["url"], "https://wildfront.example/rate")
      << "the store page is only built when the networks start";
  // The dialog's answer would send an event when online; offline the journal must hold none.
  EXPECT_TRUE(analytics(r.lines).empty());
}

TEST(ServiceSettings, ABadSettingIsRefusedWithItsName) {
  TempDir data;
  // Uses runGame directly, because play insists on exit code 0. The misspelled name has to end the
  // run with code 2 and appear in the output.
  GameRun run = runGame(data.path(), {"--frames", "1", "--service", "location.contry=DE"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("location.contry"), std::string::npos) << run.output;
  // Settings are also read from this file in the data folder. Here the name is valid and the
  // negative length is what gets refused.
  data.write("services.json", R"({"ads.video.seconds": -1})");
  GameRun file = runGame(data.path(), {"--frames", "1"});
  EXPECT_EQ(file.exitCode, 2);
  EXPECT_NE(file.output.find("ads.video.seconds"), std::string::npos) << file.output;
}

}  // namespace
}  // namespace wf::test
