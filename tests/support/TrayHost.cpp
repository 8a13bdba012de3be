// A small system tray for tests under Xvfb, which has none: it owns the X tray selection
// (_NET_SYSTEM_TRAY_S0), announces itself to the clients, and docks each icon that asks
// (XEmbed) into its own window at the top right of the screen, one icon beside the other.
// It prints "docked <window> <x> <y>" (the icon's screen position) for each, and runs until
// killed.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

namespace {

// Interns name, creating the atom if the server lacks it; gives XCB_NONE when no reply comes. The
// reply is malloc'd by xcb, so it is freed here.
xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
    xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// Fills the 32-bit data slots in order and leaves the rest zero; data32 has five slots, so more
// than five values would overrun it. With an empty mask the server delivers the event to the
// client that created the destination window.
void SendClientMessage(xcb_connection_t* connection, xcb_window_t to, xcb_atom_t type, uint32_t mask,
                       std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = to;
    event.type = type;
    int i = 0;
    for (uint32_t value : data)
        event.data.data32[i++] = value;
    xcb_send_event(connection, 0, to, mask, reinterpret_cast<const char*>(&event));
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The panel sits at the top right: on a 1024-pixel-wide screen panelX is 824.
    const int iconSize = 24, panelWidth = 200, panelHeight = 32;
    const int panelX = screen->width_in_pixels - panelWidth, panelY = 0;

    xcb_window_t panel = xcb_generate_id(connection);
    // The values must follow the bit order of the window-attribute mask below. Override-redirect
    // keeps a window manager from moving the panel.
    uint32_t values[] = {0x00404850, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};  // background, override-redirect, events
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, panel, screen->root, int16_t(panelX), int16_t(panelY), panelWidth,
                      panelHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, panel);

    xcb_atom_t selection = Atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    xcb_atom_t manager = Atom(connection, "MANAGER");
    xcb_atom_t opcode = Atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    xcb_atom_t xembed = Atom(connection, "_XEMBED");
    // The selection is taken before MANAGER is sent, so clients that react to the message find the
    // panel as its owner.
    xcb_set_selection_owner(connection, panel, selection, XCB_CURRENT_TIME);
    // The MANAGER message goes to the root window, where clients waiting for a tray listen; its
    // data is the time, the selection and the owner.
    SendClientMessage(connection, screen->root, manager, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                      {XCB_CURRENT_TIME, selection, panel, 0, 0});
    xcb_flush(connection);
    // Printed after the flush, so a test reading this output knows the tray is in place.
    std::printf("tray ready\n");
    std::fflush(stdout);

    std::vector<xcb_window_t> icons;  // in the order they docked; a slot each
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The mask drops the bit the server sets on events sent by other clients, which is how
        // dock requests arrive.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            const uint32_t requestDock = 0;
            // data32[1] is the tray opcode (0 asks to dock), and data32[2] is the icon's window.
            if (message->type == opcode && message->data.data32[1] == requestDock) {
                xcb_window_t icon = message->data.data32[2];
                // An icon that asks again keeps its first slot.
                auto slot = std::find(icons.begin(), icons.end(), icon);
                if (slot == icons.end())
                    slot = icons.insert(icons.end(), icon);
                // The third icon (slot 2) gets x = 4 + 2 × 28 = 60, and every icon gets y = (32 −
                // 24) / 2 = 4.
                int x = 4 + int(slot - icons.begin()) * (iconSize + 4), y = (panelHeight - iconSize) / 2;
                xcb_reparent_window(connection, icon, panel, int16_t(x), int16_t(y));
                uint32_t size[] = {uint32_t(iconSize), uint32_t(iconSize)};
                xcb_configure_window(connection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                const uint32_t embeddedNotify = 0, protocolVersion = 0;
                // This tells the icon it is embedded, with the panel as its embedder.
                SendClientMessage(connection, icon, xembed, XCB_EVENT_MASK_NO_EVENT,
                                  {XCB_CURRENT_TIME, embeddedNotify, 0, panel, protocolVersion});
                xcb_map_window(connection, icon);
                xcb_flush(connection);
                std::printf("docked %u %d %d\n", icon, panelX + x, panelY + y);
                std::fflush(stdout);
            }
        }
        // xcb allocates each event; the loop ends when the connection fails.
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
