// The game as a screen reader on Windows finds it: the system's controls by their captions,
// the labels the windows draw by their text (the ones a click answers as links), the pictures
// by what they show, each where the player sees it.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/Zulmara.h"
#include "tests/driver/win32/Windows.h"
#include "tests/game_steps.h"
#include "toolkit/win32/Natives.h"

namespace {

using driver::Program;
using namespace steps;
using driver::win32::AccessibleSeen;

std::vector<AccessibleSeen> Seen(Program& game, TForm* form) {
  return game.On(
      [form] { return driver::win32::Accessible(toolkit::win32::HandleOf(form->Native())); });
}

AccessibleSeen Named(const std::vector<AccessibleSeen>& seen, const std::string& name) {
  const auto found = std::find_if(seen.begin(), seen.end(), [&](const AccessibleSeen& element) {
    return element.name == name;
  });
  if (found == seen.end()) {
    ADD_FAILURE() << "Nothing is named \"" << name << "\"";
    return {};
  }
  return *found;
}

TEST(Accessible, ThePrologueTellsItsLabelsAndItsPictureWhereThePlayerSeesThem) {
  Program game(RunGame);
  const std::vector<AccessibleSeen> seen = Seen(game, Form1);
  // The system's controls come first: the button, the bar, the group box, the memo, "Далее".
  ASSERT_GE(seen.size(), 5u);
  struct Case {
    std::string name, role;
    TControl* control;
  };
  const Case cases[] = {
      {"Нуб", "text", Form1->Label1},
      {"Хакер", "text", Form1->Label2},
      {std::string(Form1->Image1->Description), "graphic", Form1->Image1},
      {"Answer1", "link", Form1->Answer1},  // in the group box
  };
  for (const Case& expected : cases) {
    const AccessibleSeen element = Named(seen, expected.name);
    EXPECT_EQ(element.role, expected.role) << expected.name;
    EXPECT_EQ(element.linked, expected.role == "link") << expected.name;
    const driver::Rect bounds = game.Bounds(expected.control);
    EXPECT_EQ((std::vector<int>{element.place.left, element.place.top, element.place.width,
                                element.place.height}),
              (std::vector<int>{bounds.left, bounds.top, bounds.width, bounds.height}))
        << expected.name;
  }
  EXPECT_EQ(seen.size(), 5u + 7u) << "five system controls and seven drawn ones";
}

TEST(Accessible, TheHubsNextPageIsALinkThatTellsWhenItHasTheFocus) {
  Program game(RunGame);
  ArriveInTheHub(game);
  AccessibleSeen next = Named(Seen(game, Form2), String(Form2->Label2->Caption));
  EXPECT_EQ(next.role, "link");
  EXPECT_TRUE(next.linked);
  for (int tabs = 0; tabs < 20 && game.Focused(Form2) != Form2->Label2; ++tabs) {
    game.Key(Form2, keys::Tab);
  }
  ASSERT_EQ(game.Focused(Form2), Form2->Label2);
  EXPECT_TRUE(Named(Seen(game, Form2), String(Form2->Label2->Caption)).focused);
}

}  // namespace
