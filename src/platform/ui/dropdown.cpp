/*
 * Shows one choice out of a list of strings and opens the whole list as a temporary layer of the
 * canvas. Open builds that layer from the current options; a tap then leads to Close alone, or to
 * Close followed by SetValue. The layer's callbacks hold a bare pointer to the dropdown, so the
 * layer must not outlive it.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/touch_area.h"

namespace lumen {

Dropdown::Dropdown(float fontSize) : fontSize_(fontSize) {
    SetName("Dropdown");
    SetSizeDelta({500, fontSize * 1.8f});
    caption_ = &Add<TextElement>("", fontSize);
    caption_->Stretch(20);
    caption_->SetRichText(false);
    caption_->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    AddListener([this] { IsOpen() ? Close() : Open(); });
}

Dropdown::~Dropdown() {
    // The canvas shares ownership of the open layer, so dropping list_ alone would leave it there.
    if (list_) list_->Detach();
}

void Dropdown::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    // Shrinking from five options to three moves index 4 to 2 without raising ValueChanged; an
    // empty list gives 0.
    value_ = std::clamp(value_, 0, std::max(0, int(options_.size()) - 1));
    Refresh();
}

void Dropdown::SetValueWithoutNotify(int index) {
    value_ = std::clamp(index, 0, std::max(0, int(options_.size()) - 1));
    Refresh();
}

void Dropdown::SetValue(int index) {
    const int old = value_;
    SetValueWithoutNotify(index);
    // Compared after clamping: with three options and 2 chosen, SetValue(9) raises nothing.
    if (value_ != old) ValueChanged.Raise(value_);
}

void Dropdown::Refresh() { caption_->SetText(options_.empty() ? std::string{} : options_[size_t(value_)]); }

void Dropdown::Open() {
    Canvas* canvas = GetCanvas();
    if (!canvas || options_.empty() || list_) return;
    // A layer over the whole canvas: a tap outside the options closes the list.
    list_ = std::make_shared<Element>("DropdownList");
    canvas->Adopt(list_);
    list_->Stretch();
    auto& outside = list_->Add<TouchArea>();
    outside.Stretch();
    outside.Clicked.Subscribe([this](const PointerEventData&) { Close(); });

    const auto corners = WorldCorners();  // the options hang under the button
    const float rowHeight = fontSize_ * 1.8f;
    const float width = corners[3].x - corners[0].x;
    auto& backdrop = list_->Add<ImageElement>();
    backdrop.SetColor(listColor_);
    backdrop.SetAnchor({0, 0});
    // The pivot is the upper-left corner, so setting it on the button's lower-left corner makes
    // the backdrop hang down.
    backdrop.SetPivot({0, 1});
    backdrop.SetSizeDelta({width, rowHeight * float(options_.size())});
    backdrop.SetWorldPosition(corners[0]);
    optionButtons_.clear();
    for (size_t i = 0; i < options_.size(); ++i) {
        auto& option = backdrop.Add<Button>();
        option.SetName("option" + std::to_string(i));  // what scripts tap
        // Row i starts i row heights below the top: at font size 44 a row is 79.2 high and the
        // third starts at -158.4.
        option.Place({0, 1}, {0, -rowHeight * float(i)}, {width, rowHeight});
        option.SetPivot({0, 1});
        option.SetColor(int(i) == value_ ? chosenColor_ : Color::Clear());
        auto& label = option.Add<TextElement>(options_[i], fontSize_);
        label.Stretch(20);
        label.SetRichText(false);
        label.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
        const int index = int(i);
        option.AddListener([this, index] {
            // Closed first, so that ValueChanged listeners find the list closed.
            Close();
            SetValue(index);
        });
        optionButtons_.push_back(&option);
    }
}

void Dropdown::Close() {
    if (!list_) return;
    optionButtons_.clear();
    // Input delivery holds the element it is calling into, so this is safe from a listener.
    list_->Detach();
    list_.reset();
}

}  // namespace lumen
