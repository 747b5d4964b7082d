// The undo stack: saved layout texts, newest first, bounded by maxundos.
#include "model/undo.h"

#include "core/state.h"
#include "model/frame.h"

static frame_snapshot* oldest_undo() {
    return each<frame_snapshot>(wm.undo_stack).last();
}

frame_snapshot* newest_undo() {
    return each<frame_snapshot>(wm.undo_stack).first();
}

void push_undo(screen_info& screen) {
    // The bound is tested before the push, so a push leaves up to maxundos + 1.
    if (wm.undo_count > wm.set.maxundos)
        if (frame_snapshot* old = oldest_undo())
            drop_undo(*old);
    frame_snapshot* snapshot = new frame_snapshot;
    snapshot->text = layout_to_text(screen);
    snapshot->screen = &screen;
    list_insert_front(snapshot->link, wm.undo_stack);
    ++wm.undo_count;
}

void drop_undo(frame_snapshot& snapshot) {
    list_unlink(snapshot.link);
    delete &snapshot;
    --wm.undo_count;
}

void trim_undo(int limit) {
    while (wm.undo_count > limit)
        if (frame_snapshot* old = oldest_undo())
            drop_undo(*old);
        else
            break;
}

void drop_all_undo() {
    for (frame_snapshot& s : each<frame_snapshot>(wm.undo_stack))
        drop_undo(s);
    wm.undo_count = 0;
}
