// A drop-down list (the language selector): a button that shows the chosen option; a tap
// opens the options under it on top of everything in its canvas, a tap on one chooses it, a
// tap anywhere else closes the list.
#pragma once

#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/ui/button.h"
#include "platform/ui/text_element.h"

namespace lumen {

class Dropdown : public Button {
public:
    explicit Dropdown(float fontSize = 44.0f);

    void SetOptions(std::vector<std::string> options);
    const std::vector<std::string>& Options() const { return options_; }
    int Value() const { return value_; }
    /// Chooses an option (clamped to the list) without raising ValueChanged.
    void SetValueWithoutNotify(int index);
    /// Chooses an option and raises ValueChanged when it changed.
    void SetValue(int index);
    bool IsOpen() const { return list_ != nullptr; }
    void Open();
    void Close();

    TextElement& Caption() { return *caption_; }
    /// The opened list's option buttons, in order (empty while closed).
    const std::vector<Button*>& OptionButtons() const { return optionButtons_; }
    /// Colours of the list: its backdrop and the chosen option's mark.
    void SetListColors(Color backdrop, Color chosen) {
        listColor_ = backdrop;
        chosenColor_ = chosen;
    }

    Event<int> ValueChanged;

    ~Dropdown() override;

private:
    void Refresh();

    std::vector<std::string> options_;
    int value_ = 0;
    float fontSize_;
    TextElement* caption_ = nullptr;
    std::shared_ptr<Element> list_;  // lives under the canvas while open
    std::vector<Button*> optionButtons_;
    Color listColor_{0.12f, 0.13f, 0.2f, 0.97f};
    Color chosenColor_{0.35f, 0.45f, 0.95f, 1.0f};
};

}  // namespace lumen
