#pragma once

class QScrollArea;

namespace korvik::design {

// Lets a resizable scroll area hear its content's layout requests only when the content
// answers differently from the last one it heard (its hints, its limits, its height at the
// viewport's width) or the area itself changed size. Each request makes the area measure its
// scroll bars and the content again; a form whose label text changes at every keystroke sends
// one each time, though the content stays as tall as it was.
void guardScrollContentRequests(QScrollArea *scroll);

} // namespace korvik::design
