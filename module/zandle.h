/* The desktop shell's interface to its settings modules.
 *
 * Everything a module calls and every record it shares with the shell.
 * The shell resolves these symbols for a module it loads; the module calls
 * them only on the shell's main-loop thread.
 *
 * Conventions:
 * - Handles are opaque; the shell owns what it hands out unless said.
 * - Binding records are plain structs allocated with calloc() and freed
 *   with free() by whoever unlinks them from a configuration list; their
 *   strings are references into the shared-string pool.
 * - Counts and row numbers start at 0; row numbers of icon lists count
 *   header rows.
 */
#ifndef ZANDLE_H
#define ZANDLE_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Opaque handles ------------------------------------------------- */

typedef struct zd_module zd_module;
typedef struct zd_manager zd_manager;
typedef struct zd_container zd_container;
typedef struct zd_canvas zd_canvas;
typedef struct zd_widget zd_widget;
typedef struct zd_radio_group zd_radio_group;
typedef struct zd_dialog zd_dialog;
typedef struct zd_win zd_win;
typedef struct zd_config_dialog zd_config_dialog;
typedef struct zd_event_handler zd_event_handler;
typedef unsigned int zd_xwin; /* an X window id; 0 is none */

/* ---- Lists ---------------------------------------------------------- */

/* A doubly linked list with a head record: append, unlink and count are
 * constant time; zd_list_nth walks from the head. */
typedef struct zd_list zd_list;
typedef struct zd_list_node {
    void *data;
    struct zd_list_node *next;
    struct zd_list_node *prev;
} zd_list_node;

zd_list *zd_list_new(void);
void zd_list_free(zd_list *list); /* frees the nodes, not the data */
zd_list_node *zd_list_first(const zd_list *list);
zd_list_node *zd_list_last(const zd_list *list);
unsigned int zd_list_count(const zd_list *list);
zd_list_node *zd_list_append(zd_list *list, void *data);
/* Unlinks and frees the node; returns its data. */
void *zd_list_remove(zd_list *list, zd_list_node *node);
void *zd_list_nth(const zd_list *list, unsigned int n);
/* Stable sort of the first `count` elements (the whole list when count is
 * at least its length); cmp returns <0, 0, >0. */
void zd_list_sort(zd_list *list, unsigned int count, int (*cmp)(const void *a, const void *b));

/* ---- Shared strings ------------------------------------------------- */

/* Pooled, reference-counted, immutable strings. add() takes a reference
 * to the pooled copy of `text` (none for a null text); ref() takes one
 * more on a pooled string; del() releases one (null is ignored). */
const char *zd_stringshare_add(const char *text);
const char *zd_stringshare_ref(const char *shared);
void zd_stringshare_del(const char *shared);

/* Three-way comparison; a missing string sorts before any present one and
 * two missing strings are equal. */
int zd_util_strcmp(const char *a, const char *b);

/* The display's scale factor (1.0 unscaled). */
extern double zd_scale;

/* ---- Module loading ------------------------------------------------- */

#define ZD_MODULE_API_VERSION 9

/* Exported by a module as `zd_modapi`. */
typedef struct zd_module_api {
    int version;
    const char *name;
} zd_module_api;

/* A delayed module is started after the desktop is up. */
void zd_module_delayed_set(zd_module *module, int delayed);

/* ---- Settings registry ---------------------------------------------- */

typedef zd_config_dialog *(*zd_config_opener)(zd_container *container, const char *params);

/* `path` is "/"-separated; an item's category is the first part of its
 * path. `icon_file` is a file name or none, `icon` a theme icon name. */
void zd_configure_registry_category_add(const char *path, int weight, const char *label,
                                        const char *icon_file, const char *icon);
void zd_configure_registry_item_add(const char *path, int weight, const char *label,
                                    const char *icon_file, const char *icon,
                                    zd_config_opener opener);
void zd_configure_registry_item_del(const char *path);
void zd_configure_registry_category_del(const char *path);

/* ---- Configuration and bindings ------------------------------------- */

/* Binding contexts. */
enum {
    ZD_BINDING_CONTEXT_NONE = 0,
    ZD_BINDING_CONTEXT_UNKNOWN = 1,
    ZD_BINDING_CONTEXT_BORDER = 2,
    ZD_BINDING_CONTEXT_ZONE = 3,
    ZD_BINDING_CONTEXT_CONTAINER = 4,
    ZD_BINDING_CONTEXT_MANAGER = 5,
    ZD_BINDING_CONTEXT_MENU = 6,
    ZD_BINDING_CONTEXT_WINLIST = 7,
    ZD_BINDING_CONTEXT_POPUP = 8,
    ZD_BINDING_CONTEXT_ANY = 9
};

/* Binding modifier bits; the toolkit's event modifier masks use the same
 * four values in their low bits. */
enum {
    ZD_BINDING_MODIFIER_SHIFT = 1,
    ZD_BINDING_MODIFIER_CTRL = 2,
    ZD_BINDING_MODIFIER_ALT = 4,
    ZD_BINDING_MODIFIER_WIN = 8
};

typedef struct key_binding {
    int context;
    unsigned int modifiers;
    const char *key;
    const char *action;
    const char *params;
    unsigned char any_mod;
} key_binding;

typedef struct mouse_binding {
    int context;
    int modifiers;
    const char *action;
    const char *params;
    unsigned char button;
    unsigned char any_mod;
} mouse_binding;

typedef struct wheel_binding {
    int context;
    int direction;
    int z;
    int modifiers;
    unsigned char any_mod;
    const char *action;
    const char *params;
} wheel_binding;

typedef struct acpi_binding {
    int context;
    int type;
    int status;
    const char *action;
    const char *params;
} acpi_binding;

/* The shell's configuration: it owns the four lists and their records. */
typedef struct zd_config {
    zd_list *key_bindings;   /* of key_binding */
    zd_list *mouse_bindings; /* of mouse_binding */
    zd_list *wheel_bindings; /* of wheel_binding */
    zd_list *acpi_bindings;  /* of acpi_binding */
} zd_config;

zd_config *zd_config_get(void);
void zd_config_save_queue(void);

/* The shell's live bindings. */
void zd_bindings_key_add(int context, const char *key, unsigned int modifiers, int any_mod,
                         const char *action, const char *params);
void zd_bindings_key_del(int context, const char *key, unsigned int modifiers, int any_mod,
                         const char *action, const char *params);
void zd_bindings_mouse_add(int context, int button, int modifiers, int any_mod,
                           const char *action, const char *params);
void zd_bindings_mouse_del(int context, int button, int modifiers, int any_mod,
                           const char *action, const char *params);
void zd_bindings_wheel_add(int context, int direction, int z, int modifiers, int any_mod,
                           const char *action, const char *params);
void zd_bindings_wheel_del(int context, int direction, int z, int modifiers, int any_mod,
                           const char *action, const char *params);
void zd_bindings_acpi_add(int context, int type, int status, const char *action,
                          const char *params);
void zd_bindings_acpi_del(int context, int type, int status, const char *action,
                          const char *params);

/* The managers' key grabs and the window frames' button grabs. */
void zd_managers_keys_ungrab(void);
void zd_managers_keys_grab(void);
void zd_border_button_bindings_ungrab_all(void);
void zd_border_button_bindings_grab_all(void);

/* ---- Actions -------------------------------------------------------- */

typedef struct zd_action_description {
    const char *name;           /* display name, untranslated */
    const char *command;
    const char *fixed_params;   /* none when the user chooses the parameters */
    const char *example_params; /* none or a hint shown for editable ones */
    int editable;
} zd_action_description;

typedef struct zd_action_group {
    const char *name;  /* untranslated */
    zd_list *actions;  /* of zd_action_description; may be empty */
} zd_action_group;

/* The action groups, in display order (a list of zd_action_group). */
zd_list *zd_action_groups_get(void);

/* ---- Managers, containers, windows ---------------------------------- */

zd_manager *zd_manager_current_get(void);
zd_xwin zd_manager_root_get(zd_manager *manager);
void zd_manager_size_get(zd_manager *manager, int *w, int *h);
zd_container *zd_container_current_get(zd_manager *manager);

/* A window of the shell; its X window carries hints. */
void zd_win_centered_set(zd_win *win, int centered);
void zd_win_borderless_set(zd_win *win, int borderless);
zd_xwin zd_win_xwin_get(zd_win *win);

/* X input-only windows and hints. */
zd_xwin zd_x_window_input_new(zd_xwin parent, int x, int y, int w, int h);
void zd_x_window_show(zd_xwin win);
void zd_x_window_free(zd_xwin win);
void zd_x_icccm_transient_for_set(zd_xwin win, zd_xwin for_win);

/* The pointer and keyboard grab: all input goes to the grab windows.
 * Returns 1 when the grab was taken. */
int zd_grabinput_get(zd_xwin pointer_win, int confine, zd_xwin keyboard_win);
void zd_grabinput_release(zd_xwin pointer_win, zd_xwin keyboard_win);

/* ---- Objects and dialogs -------------------------------------------- */

/* Destroys a dialog or a configuration dialog. */
void zd_object_del(void *object);

/* A simple dialog (prompt); none when it cannot be made. */
zd_dialog *zd_dialog_new(zd_container *container, const char *name, const char *class_name);
void zd_dialog_title_set(zd_dialog *dialog, const char *title);
void zd_dialog_icon_set(zd_dialog *dialog, const char *icon, int size);
void zd_dialog_text_set(zd_dialog *dialog, const char *text);
void zd_dialog_show(zd_dialog *dialog);
void zd_dialog_resizable_set(zd_dialog *dialog, int resizable);
zd_win *zd_dialog_win_get(zd_dialog *dialog);

/* ---- Configuration dialogs ------------------------------------------ */

/* Flag bit of a view: the Apply button stays available whether or not the
 * dialog reports a change. */
#define ZD_CONFIG_VIEW_APPLY_ALWAYS 0x01

/* The operations of a configuration dialog, in slot order 1 to 9. The
 * shell copies the record; unused slots stay null. */
typedef struct zd_config_view {
    unsigned char flags;
    void *(*create_data)(zd_config_dialog *cfd);                                   /* 1 */
    void (*free_data)(zd_config_dialog *cfd, void *data);                          /* 2 */
    int (*changed)(zd_config_dialog *cfd, void *data);                             /* 3 */
    int (*apply)(zd_config_dialog *cfd, void *data);                               /* 4 */
    zd_widget *(*create_widgets)(zd_config_dialog *cfd, zd_canvas *canvas, void *data); /* 5 */
    int (*apply_extended)(zd_config_dialog *cfd, void *data);                      /* 6 */
    zd_widget *(*create_widgets_extended)(zd_config_dialog *cfd, zd_canvas *canvas,
                                          void *data);                             /* 7 */
    int (*changed_extended)(zd_config_dialog *cfd, void *data);                    /* 8 */
    void (*closed)(zd_config_dialog *cfd, void *data);                             /* 9 */
} zd_config_view;

/* Makes a configuration dialog: copies the view, runs create_data (or
 * takes `data` when the view has none) and create_widgets, and shows it.
 * The dialog runs free_data when it is destroyed. None on failure. */
zd_config_dialog *zd_config_dialog_new(zd_container *container, const char *title,
                                       const char *name, const char *class_name,
                                       const char *icon, int icon_size,
                                       const zd_config_view *view, void *data);
/* Non-zero when a dialog of that identity is open. */
int zd_config_dialog_find(const char *name, const char *class_name);
/* An open dialog of that identity, or none. */
zd_config_dialog *zd_config_dialog_get(const char *name, const char *class_name);
void *zd_config_dialog_data_get(zd_config_dialog *cfd);
zd_dialog *zd_config_dialog_dialog_get(zd_config_dialog *cfd);

/* ---- Canvas and theme ----------------------------------------------- */

/* Freezes nest; the outermost thaw redraws. */
void zd_canvas_event_freeze(zd_canvas *canvas);
void zd_canvas_event_thaw(zd_canvas *canvas);
void zd_theme_recalc_freeze(void);
void zd_theme_recalc_thaw(void);

/* ---- Widgets -------------------------------------------------------- */

typedef void (*zd_widget_cb)(void *data, void *data2);
typedef void (*zd_ilist_cb)(void *data);

zd_canvas *zd_widget_canvas_get(zd_widget *widget);
void zd_widget_disabled_set(zd_widget *widget, int disabled);
int zd_widget_disabled_get(zd_widget *widget);
void zd_widget_size_min_set(zd_widget *widget, int w, int h);
void zd_widget_size_min_get(zd_widget *widget, int *w, int *h);

/* A box of children, left to right when `horizontal`. */
zd_widget *zd_widget_list_add(zd_canvas *canvas, int homogeneous, int horizontal);
void zd_widget_list_object_append(zd_widget *list, zd_widget *child, int fill, int expand,
                                  double align);

/* Tables place children in cells: column, row, spans, fill and expand
 * across and down. A frame table has a titled frame around it. */
zd_widget *zd_widget_table_add(zd_canvas *canvas, int homogeneous);
zd_widget *zd_widget_frametable_add(zd_canvas *canvas, const char *title, int homogeneous);
void zd_widget_table_object_append(zd_widget *table, zd_widget *child, int col, int row,
                                   int colspan, int rowspan, int fill_w, int fill_h,
                                   int expand_w, int expand_h);

/* A titled frame holding a list of children. */
zd_widget *zd_widget_framelist_add(zd_canvas *canvas, const char *title, int horizontal);
void zd_widget_framelist_object_append(zd_widget *framelist, zd_widget *child);

/* A button runs func(data, data2) when pressed while enabled. */
zd_widget *zd_widget_button_add(zd_canvas *canvas, const char *label, const char *icon,
                                zd_widget_cb func, void *data, void *data2);

/* An entry keeps *text_slot (malloc'd) equal to its text when the slot is
 * given; `change` runs after the user edits the text, not when code sets
 * it. */
zd_widget *zd_widget_entry_add(zd_canvas *canvas, char **text_slot, zd_widget_cb change,
                               void *data, void *data2);
void zd_widget_entry_text_set(zd_widget *entry, const char *text);
const char *zd_widget_entry_text_get(zd_widget *entry);
void zd_widget_entry_clear(zd_widget *entry);

/* Radio groups keep *value_slot equal to the chosen radio's value; a radio
 * whose value equals the slot's when it is added starts chosen. The group
 * lives as long as the canvas. */
zd_radio_group *zd_widget_radio_group_new(zd_canvas *canvas, int *value_slot);
zd_widget *zd_widget_radio_add(zd_canvas *canvas, const char *label, int value,
                               zd_radio_group *group);
void zd_widget_radio_toggle_set(zd_widget *radio, int chosen);

/* A themed icon. */
zd_widget *zd_icon_add(zd_canvas *canvas);
void zd_util_icon_theme_set(zd_widget *icon, const char *name);

/* Icon lists: rows with an optional icon, a label, a value and a handler;
 * header rows have a label only. Choosing a row (by the user or by
 * zd_widget_ilist_selected_set) that is not a header and not already
 * chosen writes its value into the list's value slot, a shared string,
 * and runs its handler. The list takes the row icons. */
zd_widget *zd_widget_ilist_add(zd_canvas *canvas, int icon_w, int icon_h, const char **value_slot);
void zd_widget_ilist_freeze(zd_widget *ilist);
void zd_widget_ilist_thaw(zd_widget *ilist);
void zd_widget_ilist_clear(zd_widget *ilist);
void zd_widget_ilist_go(zd_widget *ilist);
void zd_widget_ilist_append(zd_widget *ilist, zd_widget *icon, const char *label,
                            zd_ilist_cb func, void *data, const char *value);
void zd_widget_ilist_header_append(zd_widget *ilist, zd_widget *icon, const char *label);
int zd_widget_ilist_count(zd_widget *ilist);
int zd_widget_ilist_selected_get(zd_widget *ilist); /* -1: none */
void zd_widget_ilist_selected_set(zd_widget *ilist, int n);
void zd_widget_ilist_unselect(zd_widget *ilist);
int zd_widget_ilist_nth_is_header(zd_widget *ilist, int n);
const char *zd_widget_ilist_nth_label_get(zd_widget *ilist, int n);
void zd_widget_ilist_nth_label_set(zd_widget *ilist, int n, const char *label);
const char *zd_widget_ilist_nth_value_get(zd_widget *ilist, int n);
const char *zd_widget_ilist_selected_label_get(zd_widget *ilist);
/* Scrolls row n into view, at the top when `top`. */
void zd_widget_ilist_nth_show(zd_widget *ilist, int n, int top);

/* ---- Main-loop events ----------------------------------------------- */

enum {
    ZD_EVENT_KEY_DOWN = 1,
    ZD_EVENT_KEY_UP,
    ZD_EVENT_MOUSE_BUTTON_DOWN,
    ZD_EVENT_MOUSE_BUTTON_UP,
    ZD_EVENT_MOUSE_WHEEL,
    ZD_EVENT_ACPI
};

typedef struct zd_event_key {
    const char *keyname; /* "a", "F10", "Escape", "Control_L" */
    const char *key;     /* the symbol after modifiers: "A" with Shift */
    const char *string;  /* the composed text, or none */
    zd_xwin window;      /* the window the event was delivered to */
    unsigned int modifiers;
} zd_event_key;

typedef struct zd_event_mouse_button {
    zd_xwin window;
    unsigned int modifiers;
    int buttons; /* the button number */
    int x, y;
} zd_event_mouse_button;

typedef struct zd_event_mouse_wheel {
    zd_xwin window;
    unsigned int modifiers;
    int direction; /* 0 the main wheel, another value an extra wheel */
    int z;         /* negative: down */
    int x, y;
} zd_event_mouse_wheel;

typedef struct zd_event_acpi {
    int type;
    int status;
} zd_event_acpi;

/* A handler returns 1 to pass the event on to later handlers and the
 * shell, 0 to take it. */
typedef int (*zd_event_cb)(void *data, int type, void *event);
zd_event_handler *zd_event_handler_add(int type, zd_event_cb func, const void *data);
/* Removes a handler; returns its data. */
void *zd_event_handler_del(zd_event_handler *handler);

/* The shell's own handling of hardware events; freezes nest. */
void zd_acpi_events_freeze(void);
void zd_acpi_events_thaw(void);

#ifdef __cplusplus
}
#endif

#endif
