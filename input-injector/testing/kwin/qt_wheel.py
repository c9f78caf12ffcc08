#!/usr/bin/python3
# A Qt client for the KWin tests: a fullscreen text view that prints "ready"
# once shown, "enter" when the pointer comes in, and "wheel N" with the
# angle delta (1/8 degree; 120 is one wheel click) of each wheel event.
import sys

from PyQt5.QtWidgets import QApplication, QPlainTextEdit


class View(QPlainTextEdit):
    def showEvent(self, event):
        super().showEvent(event)
        print("ready", flush=True)

    def enterEvent(self, event):
        super().enterEvent(event)
        print("enter", flush=True)

    def wheelEvent(self, event):
        print("wheel %d" % event.angleDelta().y(), flush=True)
        super().wheelEvent(event)


app = QApplication(sys.argv)
view = View()
view.setPlainText("\n".join("line %d" % i for i in range(1000)))
view.showFullScreen()
app.exec_()
