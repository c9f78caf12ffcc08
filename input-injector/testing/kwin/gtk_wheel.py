#!/usr/bin/python3
# A GTK 3 client for the KWin tests: a fullscreen scrolled text view that
# prints "ready" once mapped, "enter" when the pointer comes in, and
# "scroll D" with the vertical delta of each smooth scroll event (1 is one
# wheel click).
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window()
scrolled = Gtk.ScrolledWindow()
text = Gtk.TextView()
text.get_buffer().set_text("\n".join("line %d" % i for i in range(1000)))
scrolled.add(text)
window.add(scrolled)


def scrolled_by(widget, event):
    ok, dx, dy = event.get_scroll_deltas()
    if ok:
        print("scroll %g" % dy, flush=True)
    return False


scrolled.connect("scroll-event", scrolled_by)
window.connect("enter-notify-event", lambda *_: print("enter", flush=True))
window.connect("map-event", lambda *_: print("ready", flush=True))
window.connect("destroy", Gtk.main_quit)
window.fullscreen()
window.show_all()
Gtk.main()
