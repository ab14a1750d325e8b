#pragma once
// Window tests: records every message box instead of showing it, and answers
// Yes/No questions from a queue, then with `answer`.

#include <deque>
#include <string>
#include <vector>

#include "gui/ui_common.h"

namespace vireon::test {

class MessageRecorder {
public:
    MessageRecorder() {
        gui::set_message_handler([this](const gui::ShownMessage& m) {
            shown.push_back(m);
            if (!m.yes_no || answers.empty()) return answer;
            const bool a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~MessageRecorder() { gui::set_message_handler({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::string last() const { return shown.empty() ? "" : shown.back().text.toStdString(); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& m : shown) out.push_back(m.text.toStdString());
        return out;
    }

    std::vector<gui::ShownMessage> shown;
    std::deque<bool> answers;
    bool answer = true;
};

}  // namespace vireon::test
