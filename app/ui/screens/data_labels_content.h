#pragma once
// An information page of up to four values with unit and caption, two by
// two, split by a divider: the standby and powertrain information pages.

#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"
#include "ui/framework/text_data_label.h"

#include <array>
#include <memory>

class DataLabelsContent : public interfaces::Lvgl_Content_Base {
  public:
    static constexpr size_t kLabels = 4;

    explicit DataLabelsContent(std::shared_ptr<Lvgl_Object> parent);

    void initialise() override;
    void load() override;
    void teardown() override;
    void update() override;
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions) override {}

    // Label i (0 to 3: top left, top right, bottom left, bottom right).
    TextDataLabel &data_label(size_t i) { return labels.at(i); }

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> content_area;
    std::array<TextDataLabel, kLabels> labels;
    Footer footer_;
    Header header_;
    std::shared_ptr<Lvgl_Object> divider;
};
