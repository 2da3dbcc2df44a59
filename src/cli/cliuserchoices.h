// How kvrand answers the questions a save asks, for the commands that save a map.
#pragma once

#include <unistd.h>

#include <iostream>
#include <string>

#include "app/mapcommands.h"
#include "generation/genstate.h"
#include "output/commands.h"
#include "platform/errors.h"

namespace kv {

// The classic size question: --yes answers it; a person at a terminal is asked;
// a script without --yes gets a refusal before anything is deleted or written.
class cliuserchoices : public userchoices {
 public:
  explicit cliuserchoices(bool yes) : yes_(yes) {}

  // Whether the question has an answer: --yes, or a person at a terminal.
  bool answerable() const { return yes_ || isatty(STDIN_FILENO); }

  bool confirmclassicsize(const text& question) override {
    if (yes_) return true;
    if (!answerable()) throw refusal(unansweredrefusal(question));
    std::string q = questionforshow(question);
    // The question starts on a line of its own, over the progress shown.
    if (isatty(STDERR_FILENO)) std::cerr << "\r\033[K";
    std::cerr << q << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) answer.clear();
    if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes") return true;
    declined = true;
    return false;
  }

  bool declined = false;

 private:
  bool yes_;
};

// Before a map is made or read for a save in the chosen mode: a map the mode
// cannot hold is refused, and so is one whose save would ask a question
// nobody can answer.
void checksavequestion(const genstate& g, bool yes);

}  // namespace kv
