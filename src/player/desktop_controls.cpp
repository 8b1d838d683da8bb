/*
 * Holds the fixed tables that tie keys, mouse buttons and controller inputs to named controls, and
 * hands them out as one shared table. The relation is many to many: Mouse 2 drives both "Zoom" and
 * "Aim", while "Jump" comes from Space and from Pad A. Keys that share an axis name carry opposite
 * values, as W does with 1 and S with -1 on "Vertical"; plain buttons leave that value at its
 * default. The names are matched as text, so a name changed here must change wherever it is read.
 */
#include "player/desktop_controls.h"

#include <array>

namespace wf {
namespace {

// The help read-out's controls list, with the names the input mapping reads. The demo content
// also declares the short names ("Aim", "Horizontal", "Vertical", "LookX", "LookY"); they are fed
// from the same inputs. Keys and mouse buttons first, then the game controller.
constexpr std::array kBindings = {
    DesktopBinding{"Mouse 1", "Fire"},
    DesktopBinding{"Mouse 2", "Zoom"},
    DesktopBinding{"Mouse 2", "Aim"},
    DesktopBinding{"Mouse 3", "Toggle Camera"},
    DesktopBinding{"C", "Toggle Camera"},
    DesktopBinding{"W", "Forward"},
    DesktopBinding{"S", "Back"},
    DesktopBinding{"A", "Left"},
    DesktopBinding{"D", "Right"},
    DesktopBinding{"W", "Vertical", 1},
    DesktopBinding{"S", "Vertical", -1},
    DesktopBinding{"A", "Horizontal", -1},
    DesktopBinding{"D", "Horizontal", 1},
    DesktopBinding{"Left Shift", "Sprint"},
    DesktopBinding{"Left Ctrl", "Crouch"},
    DesktopBinding{"X", "Prone"},
    DesktopBinding{"Q", "Lean Left"},
    DesktopBinding{"E", "Lean Right"},
    DesktopBinding{"Space", "Jump"},
    DesktopBinding{"F", "Use"},
    DesktopBinding{"R", "Reload"},
    DesktopBinding{"B", "Fire Mode"},
    DesktopBinding{"H", "Holster Weapon"},
    DesktopBinding{"Backspace", "Drop Weapon"},
    DesktopBinding{"G", "Throw Grenade"},
    DesktopBinding{"Backslash", "Select Next Grenade"},
    DesktopBinding{"V", "Melee Attack"},
    DesktopBinding{"L", "Toggle Flashlight"},
    DesktopBinding{"T", "Bullet Time"},
    DesktopBinding{"Z", "Toggle Deadzone Aiming"},
    DesktopBinding{"F2", "Main Menu"},
    DesktopBinding{"Tab", "Pause"},
    DesktopBinding{"F1", "Help"},
    DesktopBinding{"1", "Select Weapon 1"},
    DesktopBinding{"2", "Select Weapon 2"},
    DesktopBinding{"3", "Select Weapon 3"},
    DesktopBinding{"4", "Select Weapon 4"},
    DesktopBinding{"5", "Select Weapon 5"},
    DesktopBinding{"6", "Select Weapon 6"},
    DesktopBinding{"7", "Select Weapon 7"},
    DesktopBinding{"8", "Select Weapon 8"},
    DesktopBinding{"9", "Select Weapon 9"},
    DesktopBinding{"0", "Select Weapon 0"},
    DesktopBinding{"]", "Select Next Weapon"},
    DesktopBinding{"[", "Select Previous Weapon"},
    // Game controller buttons (triggers and sticks are in the axis table).
    DesktopBinding{"Pad A", "Jump"},
    DesktopBinding{"Pad B", "Crouch"},
    DesktopBinding{"Pad X", "Reload"},
    DesktopBinding{"Pad Y", "Use"},
    DesktopBinding{"Pad Left Shoulder", "Select Previous Weapon"},
    DesktopBinding{"Pad Right Shoulder", "Select Next Weapon"},
    DesktopBinding{"Pad Left Stick", "Sprint"},
    DesktopBinding{"Pad Right Stick", "Melee Attack"},
    DesktopBinding{"Pad Start", "Pause"},
    DesktopBinding{"Pad Back", "Main Menu"},
    DesktopBinding{"Pad Dpad Left", "Xbox Dpad X", -1},
    DesktopBinding{"Pad Dpad Right", "Xbox Dpad X", 1},
    DesktopBinding{"Pad Dpad Up", "Xbox Dpad Y", 1},
    DesktopBinding{"Pad Dpad Down", "Xbox Dpad Y", -1},
};

// The left stick feeds two pairs of names: its own "Joystick Move" pair, and "Horizontal" and
// "Vertical", which W, A, S and D also drive from the button table. The stick's Y rows carry -1
// where the X rows and the triggers keep the default, so a new row for a Y axis needs the same
// sign to agree with these.
constexpr std::array kAxisBindings = {
    DesktopAxisBinding{"Pad Left X", "Joystick Move X"},
    DesktopAxisBinding{"Pad Left Y", "Joystick Move Y", -1},
    DesktopAxisBinding{"Pad Left X", "Horizontal"},
    DesktopAxisBinding{"Pad Left Y", "Vertical", -1},
    DesktopAxisBinding{"Pad Right X", "Joystick Look X"},
    DesktopAxisBinding{"Pad Right Y", "Joystick Look Y", -1},
    DesktopAxisBinding{"Pad Left Trigger", "Xbox L Trigger"},
    DesktopAxisBinding{"Pad Right Trigger", "Xbox R Trigger"},
};

// The size is written out here, unlike in the tables above: a name added without raising it does
// not compile, and a size set too high leaves an empty name at the end.
constexpr std::array<std::string_view, 2> kMouseX = {"Mouse X", "LookX"};
constexpr std::array<std::string_view, 2> kMouseY = {"Mouse Y", "LookY"};
constexpr std::array<std::string_view, 1> kWheel = {"Mouse Scroll Wheel"};

}  // namespace

const DesktopBindingTable& desktopControls() {
  // Built on the first call and shared by every later one. The arrays it is made from are
  // constants that last for the whole program, so the reference can be kept.
  static const DesktopBindingTable table{kBindings, kAxisBindings, kMouseX, kMouseY, kWheel};
  return table;
}

}  // namespace wf
