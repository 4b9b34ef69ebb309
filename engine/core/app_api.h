#ifndef ORVO_ENGINE_APP_API_H
#define ORVO_ENGINE_APP_API_H
/* The boundary between the host executable and the application library: plain C, so the two sides
 * share no C++ type, allocator or copy of the engine. Messages cross as bytes in the standard codec. */

#include <stddef.h>
#include <stdint.h>

#define ORVO_APP_ABI_VERSION 2
#define ORVO_APP_ENTRY_NAME "orvo_app_main"
#define ORVO_APP_STOP_NAME "orvo_app_stop"

#ifdef __cplusplus
extern "C" {
#endif

/* How a reply reached the sender. */
enum OrvoReplyStatus {
    ORVO_REPLY_ANSWERED = 0, /* `bytes` holds the reply; empty means no handler on the channel */
    ORVO_REPLY_DROPPED = 1   /* the host went away before answering; no bytes */
};

/* Called exactly once per message, on the UI loop; the bytes are valid only during the call. */
typedef void (*OrvoReplyCallback)(void *replyContext, int status, const uint8_t *bytes, size_t size);

/* The host's messenger: sends copy the message at once and never call back inside `send`. */
typedef struct OrvoHostMessenger
{
    void *context;
    void (*send)(void *context, const char *channel, const uint8_t *message, size_t size, OrvoReplyCallback reply,
                 void *replyContext);
} OrvoHostMessenger;

typedef struct OrvoAppContext
{
    int abiVersion;
    const char *assetsPath;
    const char *icuDataPath;
    const char *libraryPath;
    int argc; /* entry arguments, program name excluded */
    const char *const *argv;
    OrvoHostMessenger messenger; /* valid until the host has called the library's stop function */
    /* Hands the application's root view (a QWidget* in the Qt engine) to the host. */
    void (*setRootView)(void *host, void *rootView);
    void *host;
} OrvoAppContext;

/* Returns 0 once the application has started and handed over its root view. */
typedef int (*OrvoAppEntry)(const OrvoAppContext *context);
/* Called once before the host takes its view and messenger down: the library stops using them. */
typedef void (*OrvoAppStop)(void);

#ifdef __cplusplus
}
#endif

#endif
