/* A weston module for the Wayland tests, which makes the headless backend
 * more like a desktop. Weston 10 offers no xdg_activation_v1, so a
 * client's activation request would never leave it: this module offers the
 * protocol and appends every token a client activates a surface with, one
 * a line, to the file named by PINAFILE_ACTIVATION_LOG (tokens it hands out
 * itself read "weston-token"). And the headless backend has no seat, so no
 * window would ever have the keyboard: the module adds a seat with a
 * keyboard, which the shell gives to the window it maps. */
#include "xdg-activation-v1-server-protocol.h"

#include <libweston/libweston.h>
#include <wayland-server.h>

#include <stdio.h>
#include <stdlib.h>

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]);
/* Exported by libweston 10 for its backends, but in no installed header. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *compositor, const char *seat_name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);

/* Lives as long as the compositor, which keeps it in its list of seats. */
static struct weston_seat keyboard_seat;

static void destroy_resource(struct wl_client *client, struct wl_resource *resource)
{
    (void)client;
    wl_resource_destroy(resource);
}

static void token_set_serial(struct wl_client *client, struct wl_resource *resource, uint32_t serial,
                             struct wl_resource *seat)
{
    (void)client;
    (void)resource;
    (void)serial;
    (void)seat;
}

static void token_set_app_id(struct wl_client *client, struct wl_resource *resource, const char *app_id)
{
    (void)client;
    (void)resource;
    (void)app_id;
}

static void token_set_surface(struct wl_client *client, struct wl_resource *resource, struct wl_resource *surface)
{
    (void)client;
    (void)resource;
    (void)surface;
}

static void token_commit(struct wl_client *client, struct wl_resource *resource)
{
    (void)client;
    xdg_activation_token_v1_send_done(resource, "weston-token");
}

static const struct xdg_activation_token_v1_interface token_implementation = {
    token_set_serial, token_set_app_id, token_set_surface, token_commit, destroy_resource,
};

static void get_activation_token(struct wl_client *client, struct wl_resource *resource, uint32_t id)
{
    struct wl_resource *token =
        wl_resource_create(client, &xdg_activation_token_v1_interface, wl_resource_get_version(resource), id);
    if (!token) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(token, &token_implementation, NULL, NULL);
}

static void activate(struct wl_client *client, struct wl_resource *resource, const char *token,
                     struct wl_resource *surface)
{
    (void)client;
    (void)resource;
    (void)surface;
    const char *path = getenv("PINAFILE_ACTIVATION_LOG");
    FILE *log = path ? fopen(path, "a") : NULL;
    if (!log)
        return;
    fprintf(log, "%s\n", token);
    fclose(log);
}

static const struct xdg_activation_v1_interface activation_implementation = {
    destroy_resource, get_activation_token, activate,
};

static void bind_activation(struct wl_client *client, void *data, uint32_t version, uint32_t id)
{
    (void)data;
    struct wl_resource *resource = wl_resource_create(client, &xdg_activation_v1_interface, (int)version, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &activation_implementation, NULL, NULL);
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
    (void)argc;
    (void)argv;
    if (!wl_global_create(compositor->wl_display, &xdg_activation_v1_interface, 1, NULL, bind_activation))
        return -1;
    weston_seat_init(&keyboard_seat, compositor, "default");
    /* The compositor's default keymap. */
    return weston_seat_init_keyboard(&keyboard_seat, NULL);
}
