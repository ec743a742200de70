#pragma once
// A vertical list of text buttons keyed by an item enumeration, with the
// frame that marks the active (focused) button: the menus' body.

#include "ui/framework/lvgl_object.h"

#include <map>
#include <memory>
#include <string>

namespace button_list {
// The style every button of a list gets in place of its own.
void init_style(lv_style_t &style);
// Adds a button without icon; it takes the list's style once initialised.
lv_obj_t *add_button(lv_obj_t *list, const std::string &text);
// Replaces the button's styles by the list's and centres its label.
void apply_style(lv_obj_t *button, lv_style_t &style);
void set_text(lv_obj_t *button, const std::string &text);
void lay_out(Lvgl_Object &list);
// Text white when active, else light grey; border blue when framed, else
// light grey. Each property is set once, so an unchanged frame redraws nothing.
void mark(lv_obj_t *button, bool active, bool framed);
} // namespace button_list

template <class Items> class ButtonList {
  public:
    explicit ButtonList(std::shared_ptr<Lvgl_Object> parent)
        : list(std::make_shared<Lvgl_Object>(std::move(parent), constants::content_bounding_box, LVGL_LIST)) {
        button_list::init_style(style);
    }
    ButtonList(const ButtonList &) = delete;
    ButtonList &operator=(const ButtonList &) = delete;
    ~ButtonList() {
        // The buttons go with the list; the style must outlive them.
        list.reset();
        lv_style_reset(&style);
    }

    // Drops the buttons of items not in the map and adds one for every new
    // item, in key order; buttons that exist keep their text.
    void setItems(const std::map<Items, std::string> &new_items) {
        for (auto it = buttons.begin(); it != buttons.end();) {
            if (new_items.count(it->first) == 0) {
                lv_obj_del(it->second);
                it = buttons.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto &[item, text] : new_items)
            if (buttons.count(item) == 0)
                add(item, text);
        items = new_items;
    }

    void setItem(Items item, const std::string &text) {
        auto it = buttons.find(item);
        if (it != buttons.end())
            button_list::set_text(it->second, text);
        else
            add(item, text);
        items[item] = text;
    }

    void initialise() {
        button_list::lay_out(*list);
        bool first = true;
        for (auto &[item, button] : buttons) {
            button_list::apply_style(button, style);
            if (first)
                lv_obj_set_style_border_width(button, 0, LV_PART_MAIN | LV_STATE_DEFAULT);
            first = false;
        }
        initialised = true;
        if (!buttons.empty())
            set_active_button(buttons.begin()->first);
    }

    // Light grey for all, white text and a blue frame above and below the
    // active one (top borders only: its own and the next button's).
    void set_active_button(Items active) {
        bool below_active = false;
        for (auto &[item, button] : buttons) {
            bool is_active = item == active;
            button_list::mark(button, is_active, is_active || below_active);
            below_active = is_active;
        }
    }

    // The LVGL button of an item, or null.
    lv_obj_t *button(Items item) const {
        auto it = buttons.find(item);
        return it == buttons.end() ? nullptr : it->second;
    }
    const std::map<Items, lv_obj_t *> &all_buttons() const { return buttons; }
    const std::map<Items, std::string> &item_texts() const { return items; }
    Lvgl_Object &core() { return *list; }

  private:
    void add(Items item, const std::string &text) {
        lv_obj_t *button = button_list::add_button(list->lvgl_object(), text);
        if (initialised)
            button_list::apply_style(button, style);
        buttons[item] = button;
    }

    std::shared_ptr<Lvgl_Object> list;
    std::map<Items, std::string> items;
    std::map<Items, lv_obj_t *> buttons;
    lv_style_t style;
    bool initialised = false;
};
