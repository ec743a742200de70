#pragma once
// A message box above the screens: title, text, optionally a progress bar,
// and one dismiss button, no button, or two buttons mapped to actions.
// While its button has the keypad's focus the dialog takes the keys; closing
// gives the focus back and re-enables the keypad. Main thread only.

#include "lvgl.h"

#include <functional>
#include <string>

class Dialog {
  public:
    struct ButtonMapping {
        const char *text;
        std::function<void()> callback;
    };

    // parent nullptr: a modal box on the top layer over a full-screen
    // backdrop. progress 0 or more adds a progress bar (percent).
    Dialog(const std::string &title, const std::string &text, bool dismissable, lv_obj_t *parent = nullptr,
           float progress = -1);
    // Two buttons, each running its callback when clicked.
    Dialog(const std::string &title, const std::string &text, const ButtonMapping &first,
           const ButtonMapping &second, lv_obj_t *parent = nullptr, float progress = -1);
    ~Dialog();
    Dialog(const Dialog &) = delete;
    Dialog &operator=(const Dialog &) = delete;

    bool is_open() const { return message_box != nullptr; }
    explicit operator bool() const { return is_open(); }
    void close();
    // Nothing when closed or without a progress bar.
    void set_progress(float percent);
    void set_text(const std::string &text);
    void set_title(const std::string &title);
    void set_close_callback(std::function<void()> callback) { close_callback = std::move(callback); }
    // Gives a box built without buttons the single dismiss button, and the
    // keys with it; nothing when it has buttons already or is closed.
    void make_dismissable();

    lv_obj_t *box() const { return message_box; }
    lv_obj_t *buttons() const { return button_matrix; }
    lv_obj_t *progress() const { return progress_bar; }

  private:
    void build(const std::string &title, const std::string &text, const char **map, lv_obj_t *parent,
               float progress);
    void style_buttons();
    void take_keys();
    static void handle_keypad_click(lv_event_t *e);
    static void handle_mapped_click(lv_event_t *e);
    static void forget_deleted(lv_event_t *e);

    lv_obj_t *message_box = nullptr;
    lv_obj_t *progress_bar = nullptr;
    lv_obj_t *previous_focus = nullptr;
    // The box's button matrix, its own or the one make_dismissable added.
    lv_obj_t *button_matrix = nullptr;
    std::function<void()> close_callback;
    const char *button_texts[3] = {"", "", ""};
    std::function<void()> button_callbacks[2];
};
