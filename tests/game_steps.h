#pragma once
// What a player does in the hub and the task window, for the tests that play the game.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "credits/Unit4.h"
#include "hub/Unit2.h"
#include "prologue/Unit1.h"
#include "tasks/Unit3.h"
#include "tests/driver/Driver.h"

namespace steps {

using driver::Program;

inline const std::string Greeting =
    "Ты тут новенький? Добро пожаловать к нам в ад! Наверняка хочешь выбраться? Тогда тебе "
    "надо победить самого дьявола! А пока, я тебе тут всё покажу.";
inline const std::string LastPage = "Давай я тебе подкину заданьице. Отправил месседж.";
inline const std::string Noticed = "Чувак, тобой заинтересовались! Можешь получить новую работу.";
inline const std::string Praise =
    "Ты теперь нереально крут! Будешь крышевать мой бизнес? Твой авторитет не сравнится даже с "
    "Дьяволом!";
inline const std::string Fought = "Вы прессанули чертей. Ваш авторитет среди грешников растёт!";
inline const std::string Victory =
    "Вы смогли победить дьявола при помощи своих друзей-ламеров! Вы выбрались наружу! Хотя это "
    "было похоже на обычный сон, после которого Вы просыпаетесь на кровати. Может этого не было?";

// Health, money and energy as the hub shows them.
struct Stats {
  std::string health, money, energy;
  bool operator==(const Stats&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Stats& s) {
    return out << "health " << s.health << ", money " << s.money << ", energy " << s.energy;
  }
};

inline Stats StatsOf(Program& game) {
  return {game.Read(Form2->Label6->Caption), game.Read(Form2->Label10->Caption),
          game.Read(Form2->Label8->Caption)};
}

inline void SetStats(Program& game, const Stats& stats) {
  game.Write(Form2->Label6->Caption, stats.health);
  game.Write(Form2->Label10->Caption, stats.money);
  game.Write(Form2->Label8->Caption, stats.energy);
}

// The hub as the prologue's "Далее" opens it.
inline void ArriveInTheHub(Program& game) {
  game.On([] {
    Form2->Show();
    Form1->Hide();
  });
}

inline void ReadTheIntroduction(Program& game) {
  for (int page = 0; page < 4; ++page) game.Click(Form2->Label2);
}

// The hub's introduction read and the task window open beside it.
inline void ReadyToPlay(Program& game) {
  ArriveInTheHub(game);
  ReadTheIntroduction(game);
  game.Click(Form2->Button1);
}

// A message box is up with this text; the player closes it with OK.
inline void Acknowledge(Program& game, const std::string& text) {
  ASSERT_TRUE(game.BoxOpen()) << "expected: " << text;
  EXPECT_EQ(game.OpenBox().text, text);
  game.Answer(IDOK);
}

inline void Showdown(Program& game) {
  game.Click(Form2->Button2);
  Acknowledge(game, Fought);
}

inline void EatAndSleep(Program& game) {
  game.Click(Form2->Button3);
  ASSERT_TRUE(game.BoxOpen());
  EXPECT_EQ(game.OpenBox().caption, "Поесть/поспать");
  game.Answer(IDYES);
}

inline void Work(Program& game) {
  game.Click(Form2->Button4);
  ASSERT_TRUE(game.BoxOpen());
  EXPECT_EQ(game.OpenBox().caption, "Работа");
  game.Answer(IDYES);
}

// "Выполнить!" in the task window.
inline void CarryOutTheTask(Program& game) { game.Click(Form3->Label2); }

}  // namespace steps
