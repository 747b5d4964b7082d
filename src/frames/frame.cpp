// Frame records: creation, copying, release and the frame access stamp.
#include "frames/frame.h"

#include "core/state.h"
#include "windows/number.h"

// Creates, copies, frees and looks up frame records and converts them to and from text. A record
// lives on the heap, linked into its screen's frame_list, with a number drawn from the screen's
// pool. Creating or destroying one frame keeps the pool in step, while copying and freeing whole
// lists leaves it alone, so release_frame_numbers must hand numbers back separately. Text is
// written by append_frame_text and read by frame_from_text, with the layout functions looping over
// them.
frame* create_frame(screen_info& screen) {
    frame* f = new frame;
    f->number = number_pool_request(*screen.frame_numbers);
    return f;
}

void destroy_frame(screen_info& screen, frame* f) {
    number_pool_release(*screen.frame_numbers, f->number);
    delete f;
}

frame* clone_frame(const frame& f) { return new frame(f); }

void frame_touch(frame& f) { f.last_access = wm.frame_access_counter++; }

screen_info* find_frame_screen(const frame& f) {
    for (int i = 0; i < wm.screen_count; ++i)
        for (frame& g : each<frame>(wm.screens[i].frame_list))
            if (&g == &f)
                return &wm.screens[i];
    return nullptr;
}

int screen_frame_count(screen_info& screen) {
    return static_cast<int>(list_count(screen.frame_list));
}

void init_all_frames() {
    for (int i = 0; i < wm.screen_count; ++i) {
        screen_info& s = wm.screens[i];
        area a = usable_area(s);
        frame* f = create_frame(s);
        f->x = a.x - s.x;
        f->y = a.y - s.y;
        f->width = a.width;
        f->height = a.height;
        f->window_number = -1;
        list_insert_back(f->link, s.frame_list);
        s.current_frame_number = f->number;
    }
}
