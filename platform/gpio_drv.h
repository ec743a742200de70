#pragma once
// The GPIO driver. This product drives no GPIO line of its own; the buzzer
// and backlights are PWM outputs (pwm_drv).

// Start-up of the driver: nothing to prepare on this product.
void gpio_init(void);
