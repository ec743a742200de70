#pragma once
// The hub of the menus: about, status (the diagnostic pages), fault logs,
// update, options, and the service menu behind "Diagnostics", which shows
// only once diagnostics have been unlocked.

#include "ui/framework/lvgl_content_base.h"
#include "ui/screens/list_content.h"

#include <memory>

class SettingsContent : public interfaces::Lvgl_Content_Base {
  public:
    enum Items { ABOUT = 0, STATUS = 1, FAULT_LOGS = 2, UPDATE = 3, OPTIONS = 4, DIAGNOSTICS = 5 };

    explicit SettingsContent(std::shared_ptr<Lvgl_Object> parent);

    void initialise() override;
    void load() override;
    void teardown() override;
    void update() override;
    Footer *footer() override { return list.footer(); }
    Header *header() override { return list.header(); }
    void button_pressed(global_enums::button_definitions) override {}

    ListContent<Items> &menu() { return list; }

  private:
    ListContent<Items> list;
};
