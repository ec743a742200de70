/*
 * Opens the IO board, sets up its analog channels and then copies its readings into the data
 * dictionary at each frame start. Board channels count from 1, so a reading's item is a base plus
 * the channel number. A failed query writes nothing, and the item's old value is left to expire in
 * the dictionary.
 */
#include "legacy/iouser.h"

#include "gfx/mmi.h"
#include "io/io_drv.h"
#include "legacy/database.h"

namespace {

// Dictionary items of the IO board's measurements.
constexpr int kItemSupplyVoltage = 5;
// Bases sit one below their first item: channels 1 to 7 give items 6 to 12 in mode 1 and 13 to 19
// otherwise. That is why a base may equal another measurement's item.
constexpr int kItemAnalogMode1Base = 5;  // + channel: "Analogue Input 01" ..
constexpr int kItemAnalogOtherBase = 12; // + channel: the unnamed items
constexpr int kItemSwitchStateBase = 19; // + input: "Digital Input 01 State" ..
constexpr int kItemSwitchCountBase = 21; // + input: "Digital Input 01 Count" ..
constexpr int kItemFrequencyInput = 24;
constexpr int kItemOutputSenseBase = 24; // + output: "Output 01 Sense Voltage" ..
// The dictionary has room for this many of each; a larger board's further
// channels would land on the items of other measurements.
constexpr uint32_t kAnalogItems = 7;
// A third input's state would land on 19 + 3 = 22, the first input's count.
constexpr uint32_t kSwitchItems = 2;
// Outputs 1 to 4 give items 25 to 28, the end of the table.
constexpr uint32_t kOutputItems = 4;
constexpr uint8_t kSlot = 0;
constexpr uint8_t kDefaultMode = 1;
constexpr float kDefaultFilterRate = 0.5f;

uint32_t at_most(uint32_t n, uint32_t limit) {
    return n < limit ? n : limit;
}

void set_item(int item, float value) {
    DBVAR_T v;
    v.f = value;
    Database_Set_IO(item, &v, DBVARTYPE_FLOAT, kSlot);
}

} // namespace

bool IOUserInit(void) {
    if (io_open() != IO_STATUS_OK)
        return false;
    uint32_t n = io_get_number_analog_inputs();
    for (uint32_t ch = 1; ch <= n; ch++) {
        io_set_analog_input_mode(static_cast<uint8_t>(ch), kDefaultMode);
        io_set_analog_input_filter_rate(static_cast<uint8_t>(ch), kDefaultFilterRate);
    }
    // Comes after the channels are configured, and only when the board opened, so the reader never
    // runs without it.
    MMIRegisterCallback(MMI_HOOK_FRAME_START, _IOUserReadInputs, nullptr);
    return true;
}

void _IOUserReadInputs(void *) {
    float value = 0.0f;
    uint32_t n = at_most(io_get_number_analog_inputs(), kAnalogItems);
    for (uint32_t ch = 1; ch <= n; ch++) {
        // The mode is asked for every frame because it picks the item: channel 3 goes to item 8 in
        // mode 1 and to item 15 otherwise. After a mode change the former item is no longer
        // refreshed and expires.
        uint8_t mode = 0;
        if (io_get_analog_input_mode(static_cast<uint8_t>(ch), &mode) != IO_STATUS_OK)
            continue;
        if (io_get_analog_input_data(static_cast<uint8_t>(ch), &value) != IO_STATUS_OK)
            continue;
        set_item(static_cast<int>(ch) + (mode == 1 ? kItemAnalogMode1Base : kItemAnalogOtherBase), value);
    }
    if (io_get_supply_voltage(&value) == IO_STATUS_OK)
        set_item(kItemSupplyVoltage, value);
    if (io_get_frequency_input_data_frequency(1, &value) == IO_STATUS_OK)
        set_item(kItemFrequencyInput, value);
    uint32_t m = at_most(io_get_number_digital_inputs(), kSwitchItems);
    for (uint32_t j = 1; j <= m; j++) {
        bool state = false;
        uint32_t count = 0;
        if (io_get_digital_input_data(static_cast<uint8_t>(j), &state, &count) != IO_STATUS_OK)
            continue;
        set_item(kItemSwitchStateBase + static_cast<int>(j), state ? 1.0f : 0.0f);
        // The dictionary value is a float, which holds counts exactly up to 16777216; larger ones
        // are rounded.
        set_item(kItemSwitchCountBase + static_cast<int>(j), static_cast<float>(count));
    }
    uint32_t p = at_most(io_get_number_digital_outputs(), kOutputItems);
    for (uint32_t k = 1; k <= p; k++) {
        if (io_get_digital_output_voltage(static_cast<uint8_t>(k), &value) == IO_STATUS_OK)
            set_item(kItemOutputSenseBase + static_cast<int>(k), value);
    }
}
