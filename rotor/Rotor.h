#pragma once
/* The servo-controller network library: one serial line, up to 31 modules on it (addresses 1..31),
 * each a servo controller or an I/O module. The calls are synchronous: each sends one request
 * frame and waits for the module's reply, bounded by a short time-out (docs/rotor-wire-format.md).
 *
 * The library keeps, per module, the status byte and the position of the last reply; NmcNoOp and
 * NmcReadStatus refresh them, NmcGetStat and ServoGetPos only read them. A module that does not
 * answer leaves its cached values as they were and gets NO_REPLY in its status byte, so a caller
 * that must know can ask without any traffic on the line. */
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Trajectory control byte (ServoLoadTraj). */
#define LOAD_POS 0x01     /* the position is loaded */
#define LOAD_VEL 0x02     /* the velocity is loaded */
#define LOAD_ACC 0x04     /* the acceleration is loaded */
#define LOAD_PWM 0x08     /* the PWM value is loaded: open-loop drive instead of a position */
#define ENABLE_SERVO 0x10 /* position servo on (off: the PWM value drives the motor) */
#define VEL_MODE 0x20     /* run at the velocity instead of moving to the position */
#define REVERSE 0x40      /* reverse direction of a PWM or velocity run */
#define START_NOW 0x80    /* start at once (otherwise the trajectory is only stored) */

/* Stop mode (ServoStopMotor). */
#define AMP_ENABLE 0x01  /* the amplifier is enabled (no motion at all without it) */
#define MOTOR_OFF 0x02   /* servo and PWM drive off: the motor stands */
#define ABRUPT_STOP 0x04 /* stop at once and hold the position reached */
#define SMOOTH_STOP 0x08 /* decelerate and hold */

/* Status items (NmcReadStatus). */
#define SEND_POS 0x01 /* the position counter */

/* Status byte (NmcGetStat). Bits 0..6 come from the module; bit 7 is the library's own. */
#define MOVE_DONE 0x01 /* the last move has finished */
#define CMD_ERR 0x02   /* the last command does not apply to this module */
#define POWER_ON 0x08  /* the amplifier is enabled */
#define POS_ERR 0x10   /* the motor stalled short of its target */
#define NO_REPLY 0x80  /* the last call got no valid reply (time-out, bad frame, line closed) */

/* Opens the serial line (a device path such as "/dev/ttyUSB0") at the given rate and finds the
 * modules, which answer at consecutive addresses from 1. Returns how many answered; 0 when the
 * line cannot be opened or the rate is not supported. A network already open is shut first. */
int32_t NmcInit(const char* portname, uint32_t baudrate);
/* Closes the line. The modules keep doing what they were told last. */
void NmcShutdown(void);
/* Refreshes the module's status byte. */
void NmcNoOp(uint8_t addr);
/* The module's cached status byte (no traffic on the line). */
uint8_t NmcGetStat(uint8_t addr);
/* Refreshes the status byte and the items asked for (SEND_POS: the position counter). */
void NmcReadStatus(uint8_t addr, uint8_t statusitems);

/* The cached position counter, in encoder counts (no traffic on the line). */
int32_t ServoGetPos(uint8_t addr);
void ServoSetPos(uint8_t addr, int32_t pos);
void ServoResetPos(uint8_t addr);
/* Loads a trajectory; with START_NOW it starts at once. True when the module took it. */
bool ServoLoadTraj(uint8_t addr, uint8_t mode, int32_t pos, int32_t vel, int32_t acc, uint8_t pwm);
void ServoStopMotor(uint8_t addr, uint8_t mode);
void ServoSetGain2(uint8_t addr, int16_t kp, int16_t kd, int16_t ki, int16_t il, uint8_t ol, uint8_t cl,
                   int16_t el, uint8_t sr, uint8_t dc, uint8_t sm);

/* I/O module: bit `bitnum` (0..11) becomes an output. */
void IoBitDirOut(uint8_t addr, uint8_t bitnum);
/* I/O module: the two PWM outputs. */
void IoSetPWMVal(uint8_t addr, uint8_t pwm1, uint8_t pwm2);
/* I/O module: PWM output 1 or 2 as the module reports it; 0 when it does not answer. */
uint8_t IoGetPWMVal(uint8_t addr, uint8_t pwmnum);

/* The library's version text, NUL-terminated, into a buffer of at least 256 characters. */
void Version(char* buffer);
/* Shows the text in a message box (for trying the library out). */
void SimpleMsgBox(const char* text);
/* The square of the value (for trying the library out). */
float PowerOf2(float value);

#ifdef __cplusplus
}
#endif
