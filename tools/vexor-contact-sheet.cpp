// vexor-contact-sheet: puts screenshots side by side in one PNG, each with
// its name as a caption, so every screen can be looked at in one go.
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

constexpr int kMargin = 16;
constexpr int kCaptionHeight = 24;
constexpr double kCaptionSize = 15;

void usage(FILE *f) {
    std::fprintf(f, "usage: vexor-contact-sheet [--columns N] [--scale K] OUT.png DIR|IMAGE.png...\n"
                    "Lays the PNG images (every *.png of a folder, by name) out on a grid, each\n"
                    "captioned with its file name ('_' read as a space), and writes OUT.png.\n"
                    "--scale K enlarges every image K times, pixels kept sharp, to look closely.\n"
                    "Examples: vexor-contact-sheet docs/contact-sheet.png tests/screens/goldens\n"
                    "          vexor-contact-sheet --scale 3 /tmp/drive-3x.png /tmp/drive.png\n");
}

// The length test has to come first: with a shorter s the unsigned subtraction would wrap round to
// a huge offset and compare() would throw.
bool ends_with(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The *.png files of a folder by name, or the path itself when it is no folder.
bool collect(const std::string &path, std::vector<std::string> *out) {
    // Trying to open the path as a folder is also the test for being one. A missing file named
    // *.png passes here and is reported later, when main() tries to read it.
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr) {
        if (!ends_with(path, ".png")) {
            std::fprintf(stderr, "vexor-contact-sheet: %s: %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
        out->push_back(path);
        return true;
    }
    // Sorted apart from *out, so arguments keep their command-line order and just the files within
    // one folder are ordered. The order is by byte: "10.png" comes before "2.png". A folder
    // without PNG files adds nothing and still counts as success.
    std::vector<std::string> names;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (ends_with(name, ".png") && name[0] != '.')
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto &n : names)
        out->push_back(path + "/" + n);
    return true;
}

// Relies on collect() having let through only paths that end in ".png", as the last four
// characters are cut unchecked. Without a slash, npos + 1 wraps to 0 and the whole path is the
// name. Example: "goldens/main_menu.png" becomes "main menu".
std::string caption_of(const std::string &path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    name.resize(name.size() - 4);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

} // namespace

int main(int argc, char **argv) {
    int columns = 4;
    int scale = 1;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--help") == 0) {
        usage(stdout);
        return 0;
    }
    // Options are recognised only ahead of OUT.png. atoi() turns a word that is no number into 0,
    // which the range check below refuses.
    while (i + 1 < argc && (std::strcmp(argv[i], "--columns") == 0 || std::strcmp(argv[i], "--scale") == 0)) {
        (std::strcmp(argv[i], "--columns") == 0 ? columns : scale) = std::atoi(argv[i + 1]);
        i += 2;
    }
    if (columns < 1 || scale < 1 || scale > 8 || argc - i < 2) {
        usage(stderr);
        return 2;
    }
    const std::string out_path = argv[i++];
    std::vector<std::string> inputs;
    for (; i < argc; ++i)
        if (!collect(argv[i], &inputs))
            return 1;
    if (inputs.empty()) {
        std::fprintf(stderr, "vexor-contact-sheet: no PNG images given\n");
        return 1;
    }

    std::vector<cairo_surface_t *> images;
    int cell_w = 0, cell_h = 0;
    // Every cell gets the largest scaled width and height found, so images of mixed sizes still
    // line up in the grid.
    for (const auto &p : inputs) {
        cairo_surface_t *img = cairo_image_surface_create_from_png(p.c_str());
        // cairo reports a failed load through the status of the surface it returns, not through a
        // null pointer.
        if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "vexor-contact-sheet: cannot read %s: %s\n", p.c_str(),
                         cairo_status_to_string(cairo_surface_status(img)));
            return 1;
        }
        cell_w = std::max(cell_w, cairo_image_surface_get_width(img) * scale);
        cell_h = std::max(cell_h, cairo_image_surface_get_height(img) * scale);
        images.push_back(img);
    }
    const int n = static_cast<int>(images.size());
    // Fewer images than columns would leave empty columns on the sheet. n is at least 1 here, so
    // the division below is defined; it rounds up: 10 images in 4 columns give 13 / 4 = 3 rows.
    columns = std::min(columns, n);
    const int rows = (n + columns - 1) / columns;
    const int width = kMargin + columns * (cell_w + kMargin);
    const int height = kMargin + rows * (cell_h + kCaptionHeight + kMargin);

    cairo_surface_t *sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t *cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kCaptionSize);
    for (int k = 0; k < n; ++k) {
        // With 4 columns, image 5 lands in column 1 of row 1, both counted from 0.
        const int x = kMargin + (k % columns) * (cell_w + kMargin);
        const int y = kMargin + (k / columns) * (cell_h + kCaptionHeight + kMargin);
        // A thin frame shows where a dark screen ends.
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_rectangle(cr, x - 1, y - 1, cairo_image_surface_get_width(images[k]) * scale + 2,
                        cairo_image_surface_get_height(images[k]) * scale + 2);
        cairo_fill(cr);
        // The shift and the scale must end with the image, or the caption would be moved and
        // enlarged too.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, images[k], 0, 0);
        // The filter belongs to the current source pattern, so it has to be set after the source.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
        // Measured from cell_h and not from the image's own height, so the captions of a row share
        // one baseline.
        cairo_move_to(cr, x, y + cell_h + kCaptionHeight - 7);
        cairo_show_text(cr, caption_of(inputs[k]).c_str());
        cairo_surface_destroy(images[k]);
    }
    cairo_destroy(cr);
    const cairo_status_t written = cairo_surface_write_to_png(sheet, out_path.c_str());
    cairo_surface_destroy(sheet);
    if (written != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "vexor-contact-sheet: cannot write %s: %s\n", out_path.c_str(),
                     cairo_status_to_string(written));
        return 1;
    }
    std::printf("%s: %d images\n", out_path.c_str(), n);
    return 0;
}
