/*
 * Defines gpio_init with an empty body; calling it has no effect.
 */
#include "gpio_drv.h"

void gpio_init(void) {}
