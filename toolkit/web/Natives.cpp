// The natives as elements of a web page (natives.js makes and changes them), and the page's
// message boxes.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"
#include "toolkit/Keys.h"
#include "toolkit/Picture.h"
#include "toolkit/Platform.h"
#include "toolkit/Text.h"
#include "toolkit/web/Page.h"

// clang-format off
EM_JS(int, tk_measure, (const char* text), { return Module.toolkit.measure(UTF8ToString(text)); });
EM_JS(int, tk_pitch, (), { return Module.toolkit.pitch(); });
EM_JS(void, tk_key_name, (const char* name, int code), { Module.toolkit.keys[UTF8ToString(name)] = code; });
EM_JS(int, tk_new_window, (const char* caption, const char* close), {
  return Module.toolkit.newWindow(UTF8ToString(caption), UTF8ToString(close));
});
EM_JS(void, tk_set_caption, (int id, const char* caption), { Module.toolkit.setCaption(id, UTF8ToString(caption)); });
EM_JS(void, tk_set_client_size, (int id, int w, int h), { Module.toolkit.setClientSize(id, w, h); });
EM_JS(void, tk_move, (int id, int left, int top), { Module.toolkit.move(id, left, top); });
EM_JS(int, tk_screen_width, (), { return Module.toolkit.screenWidth(); });
EM_JS(int, tk_screen_height, (), { return Module.toolkit.screenHeight(); });
EM_JS(void, tk_show, (int id), { Module.toolkit.show(id); });
EM_JS(void, tk_hide, (int id), { Module.toolkit.hide(id); });
EM_JS(void, tk_set_inert, (int id, int inert), { Module.toolkit.setInert(id, !!inert); });
EM_JS(void, tk_show_focus, (int id, int shown), { Module.toolkit.showFocus(id, !!shown); });
EM_JS(void, tk_focus, (int window, int id), { Module.toolkit.focus(window, id); });
EM_JS(void, tk_clear_focus, (int window), { Module.toolkit.clearFocus(window); });
EM_JS(int, tk_focus_id, (int window), { return Module.toolkit.el(window).focusId; });
EM_JS(void, tk_set_cursor, (int id, int hand), { Module.toolkit.setCursor(id, !!hand); });
EM_JS(void, tk_remove, (int id), { Module.toolkit.remove(id); });
EM_JS(void, tk_set_bounds, (int id, int l, int t, int w, int h), { Module.toolkit.setBounds(id, l, t, w, h); });
EM_JS(void, tk_set_visible, (int id, int visible), { Module.toolkit.setVisible(id, !!visible); });
EM_JS(void, tk_set_enabled, (int id, int enabled), { Module.toolkit.setEnabled(id, !!enabled); });
EM_JS(int, tk_new_label, (int parent), { return Module.toolkit.newLabel(parent); });
EM_JS(void, tk_set_lines, (int id, const char* text), { Module.toolkit.setLines(id, UTF8ToString(text)); });
EM_JS(void, tk_set_look, (int id, const char* color, int underline), {
  Module.toolkit.setLook(id, UTF8ToString(color), !!underline);
});
EM_JS(void, tk_set_tab_stop, (int id, int stop), { Module.toolkit.setTabStop(id, !!stop); });
EM_JS(int, tk_new_button, (int parent), { return Module.toolkit.newButton(parent); });
EM_JS(int, tk_new_group_box, (int parent), { return Module.toolkit.newGroupBox(parent); });
EM_JS(int, tk_new_memo, (int parent, int readOnly, int scrollBar), {
  return Module.toolkit.newMemo(parent, !!readOnly, !!scrollBar);
});
EM_JS(void, tk_set_text, (int id, const char* text), { Module.toolkit.setText(id, UTF8ToString(text)); });
EM_JS(char*, tk_text, (int id), {
  const text = Module.toolkit.text(id);
  const size = lengthBytesUTF8(text) + 1;
  const p = _malloc(size);
  stringToUTF8(text, p, size);
  return p;
});
EM_JS(int, tk_new_progress_bar, (int parent), { return Module.toolkit.newProgressBar(parent); });
EM_JS(void, tk_set_range, (int id, int min, int max, int position), {
  Module.toolkit.setRange(id, min, max, position);
});
EM_JS(int, tk_new_image, (int parent, const char* description), {
  return Module.toolkit.newImage(parent, UTF8ToString(description));
});
EM_JS(double, tk_ratio, (), { return Module.toolkit.ratio(); });
EM_JS(void, tk_draw_picture, (int id, const unsigned char* pixels, int w, int h, int sw, int sh), {
  Module.toolkit.drawPicture(id, pixels, w, h, sw, sh);
});
EM_JS(int, tk_new_box, (const char* caption, const char* text, const char* buttons,
                        int defaultButton, int escape, int closeBox, int modal, const char* close,
                        const char* icon), {
  const list = UTF8ToString(buttons).split("\n").map((b) => {
    const parts = b.split("\t");
    return [parts[0], +parts[1]];
  });
  return Module.toolkit.newBox(UTF8ToString(caption), UTF8ToString(text), list, defaultButton,
                               escape, !!closeBox, !!modal, UTF8ToString(close),
                               UTF8ToString(icon));
});
EM_JS(void, tk_show_box, (int id), { Module.toolkit.showBox(id); });
EM_JS(void, tk_close_box, (int id), { Module.toolkit.closeBox(id); });
EM_JS(void, tk_set_icon, (const unsigned char* bytes, int size), { Module.toolkit.setIcon(bytes, size); });
EM_JS(void, tk_fetch_into, (const char* path, unsigned char* bytes, int size), {
  Module.toolkit.fetchInto(UTF8ToString(path), bytes, size);
});
EM_JS(int, tk_russian, (), { return Module.toolkit.language().startsWith("ru") ? 1 : 0; });
EM_JS(void, tk_watch_ratio, (), { Module.toolkit.watchRatio(); });
EM_JS(void, tk_stop, (), { Module.toolkit.stop(); });
EM_JS(int, tk_take_event, (int* event), {
  const queue = Module.toolkit.queue;
  if (!queue.length) return 0;
  const e = queue.shift();
  for (let i = 0; i < 6; i++) HEAP32[(event >> 2) + i] = e[i] || 0;
  return 1;
});
// clang-format on

namespace toolkit {
namespace web {
namespace {

// The system's own words, in the page's language as the desktop's boxes are in the desktop's.
struct Words {
  const char *ok, *yes, *no, *cancel, *close;
};
// The language is asked for on each call, while windows and boxes take their words when they are
// made. One already made keeps its words.
const Words& SystemWords() {
  static const Words russian{"ОК", "Да", "Нет", "Отмена", "Закрыть"};
  static const Words english{"OK", "Yes", "No", "Cancel", "Close"};
  return tk_russian() ? russian : english;
}

// The keys the page names, in the toolkit's codes; character keys are their code points.
constexpr std::pair<const char*, int> KeyNames[] = {
    {"Tab", keys::Tab},          {"Enter", keys::Return},        {"NumpadEnter", keys::Enter},
    {"Escape", keys::Escape},    {"Backspace", keys::Backspace}, {"Delete", keys::Delete},
    {"Insert", keys::Insert},    {"PageUp", keys::PageUp},       {"PageDown", keys::PageDown},
    {"ArrowUp", keys::Up},       {"ArrowDown", keys::Down},      {"ArrowLeft", keys::Left},
    {"ArrowRight", keys::Right}, {"Home", keys::Home},           {"End", keys::End},
    {" ", keys::Space},
};

// A TColor holds red in its lowest byte and blue in its third, the reverse of CSS order: 0xFF8000
// gives "#0080ff". The two system colors become the page's own variables, so its style sheet
// decides them.
String CssColor(TColor color) {
  switch (color) {
    case clWindowText:
      return "var(--window-text)";
    case clBtnFace:
      return "var(--button-face)";
    default: {
      // Room for the hash sign, six digits and the terminating zero.
      char css[8];
      std::snprintf(css, sizeof css, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF,
                    (color >> 16) & 0xFF);
      return css;
    }
  }
}

// Measures text through the page. The pitch is asked for once and kept, with 0 meaning not yet
// known; Reset makes the next call ask again, which Start does for each run.
class PageMeasurer : public TextMeasurer {
 public:
  int LinePitch() const override {
    // The page's pitch may raise the design's but never lower it.
    if (pitch_ == 0) pitch_ = std::max(DesignLinePitch, tk_pitch());
    return pitch_;
  }
  int Advance(const String& line) const override { return tk_measure(line.c_str()); }
  void Reset() { pitch_ = 0; }

 private:
  mutable int pitch_ = 0;
};

// Declared early for ImageElement::Paint; the definition needs WebNatives, which comes further
// down.
bool PicturesComing();

// Every native by its element's number, for the events that name them.
std::map<int, NativeControl*> natives;

class Window;

// An element of the page for a control; the window it sits on keeps its focus.
template <class Base>
class Element : public Base {
 public:
  // Takes charge of an element the page has already made and enters it under its number, so that
  // events can find it.
  Element(int id, Window& window) : id_(id), window_(window) { natives[id_] = this; }
  // Leaves the map before the element goes, so that an event still queued for this number finds
  // nothing in Find rather than a dead object.
  ~Element() override {
    natives.erase(id_);
    tk_remove(id_);
  }
  int Id() const { return id_; }
  void SetBounds(const Rect& b) override { tk_set_bounds(id_, b.left, b.top, b.width, b.height); }
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override { tk_set_enabled(id_, enabled); }
  void Focus(bool byKeys) override;
  void Repaint() override {}

 protected:
  int id_;
  Window& window_;
};

// Declared here because the elements' constructors need it before the map it reads is defined.
Window& WindowOf(NativeControl& parent);

class Window : public NativeWindow {
 public:
  Window(WindowInput& input, const String& caption)
      : input_(input), id_(tk_new_window(caption.c_str(), SystemWords().close)) {
    natives[id_] = this;
  }
  ~Window() override {
    natives.erase(id_);
    tk_remove(id_);
  }
  int Id() const { return id_; }
  WindowInput& Input() { return input_; }

  void SetBounds(const Rect& b) override { SetClientSize(b.width, b.height); }
  void SetVisible(bool visible) override { visible ? Show() : Hide(); }
  void SetEnabled(bool) override {}
  void Focus(bool) override { tk_show(id_); }
  void Repaint() override {}
  void SetCaption(const String& caption) override { tk_set_caption(id_, caption.c_str()); }
  void SetClientSize(int width, int height) override {
    tk_set_client_size(id_, width, height);
    PaintPictures();  // growing uncovers them
  }
  // The frame the page draws: a 3-pixel border and a title bar of 19 below it.
  Margins Frame() const override { return {3, 22, 3, 3}; }
  Rect Screen() const override { return {0, 0, tk_screen_width(), tk_screen_height()}; }
  void Move(int left, int top) override {
    left_ = left;
    top_ = top;
    tk_move(id_, left, top);
  }
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  void Show() override {
    visible_ = true;
    tk_show(id_);
    PaintPictures();
  }
  // Only a window shown is hidden: the others are hidden already, or drawn by the page for
  // the program to show as its first window.
  void Hide() override {
    if (!visible_) return;
    visible_ = false;
    tk_hide(id_);
  }
  bool Visible() const override { return visible_; }
  void SetInputEnabled(bool enabled) override {
    inputEnabled_ = enabled;
    UpdateInert();
  }
  void SetTabOrder(const std::vector<NativeControl*>&) override {}  // the rules walk it
  NativeControl* Focused() const override { return focus_; }
  void ClearFocus() override {
    focus_ = nullptr;
    tk_clear_focus(id_);
  }
  void ShowFocus(bool shown) override { tk_show_focus(id_, shown); }

  bool InputEnabled() const { return inputEnabled_; }
  // A box modal to this window keeps the player from it while it is open.
  void BoxOpened() {
    // A count and not a flag, since boxes can be open over the same window together: with two
    // open, closing one leaves 1 and the window stays inert.
    ++boxes_;
    UpdateInert();
  }
  void BoxClosed() {
    --boxes_;
    UpdateInert();
  }
  // Focus set by the rules: it is recorded and the page is told to move it. FocusedByPage is the
  // other direction, where the page has moved it already.
  void Focused(NativeControl* control, int id) {
    focus_ = control;
    tk_focus(id_, id);
  }
  void FocusedByPage(NativeControl* control) { focus_ = control; }
  void MovedByPage(int left, int top) {
    left_ = left;
    top_ = top;
  }
  // Images register here to be offered a chance to draw whenever something on the window is shown
  // or the window is shown or resized.
  void AddPicture(std::function<void()> paint) { pictures_.push_back(std::move(paint)); }
  // Safe to call often in cost, as each callback decides for itself whether there is anything new
  // to draw.
  void PaintPictures() {
    if (!visible_) return;
    for (const auto& paint : pictures_) paint();
  }

 private:
  // Two independent reasons keep the player out, and either is enough. Setting input enabled while
  // a box is open therefore leaves the window inert until BoxClosed brings the count back to 0.
  void UpdateInert() { tk_set_inert(id_, !inputEnabled_ || boxes_ > 0); }

  WindowInput& input_;
  int id_;
  int left_ = 0, top_ = 0;
  bool visible_ = false;
  bool inputEnabled_ = true;
  int boxes_ = 0;
  NativeControl* focus_ = nullptr;
  std::vector<std::function<void()>> pictures_;
};

// These two members are defined after Window because they call into it, and the class must be
// complete by then.
template <class Base>
void Element<Base>::SetVisible(bool visible) {
  tk_set_visible(id_, visible);
  // Showing a control may bring pictures into view, either itself or those lying on it, so the
  // whole window is offered a repaint.
  if (visible) window_.PaintPictures();
}

template <class Base>
void Element<Base>::Focus(bool) {
  // How the focus came is dropped here; whether it is drawn is the window's matter, through
  // ShowFocus.
  window_.Focused(this, id_);
}

// The window a parent is, or sits on.
int IdOf(NativeControl& parent);

class Label : public Element<NativeLabel> {
 public:
  Label(NativeControl& parent) : Element(tk_new_label(IdOf(parent)), WindowOf(parent)) {}
  void SetLines(std::vector<String> lines) override {
    String text;
    // The newline goes between lines and not after the last: two lines "a" and "b" become "a\nb",
    // and an empty list becomes an empty text.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    tk_set_lines(id_, text.c_str());
  }
  void SetLook(TColor color, bool underline) override {
    tk_set_look(id_, CssColor(color).c_str(), underline);
  }
  void SetTabStop(bool tabStop) override { tk_set_tab_stop(id_, tabStop); }
};

// Serves group boxes and memos as it stands, and buttons through ButtonElement. IdOf counts on a
// group box being of this class.
class TextElement : public Element<NativeText> {
 public:
  TextElement(int id, NativeControl& parent) : Element(id, WindowOf(parent)) {}
  void SetText(const String& text) override { tk_set_text(id_, text.c_str()); }
  String Text() const override {
    char* text = tk_text(id_);
    // The String copies the characters, so the block that tk_text allocated can be freed at once.
    String result(text);
    std::free(text);
    return result;
  }
};

class ButtonElement : public TextElement {
 public:
  ButtonElement(NativeControl& parent, std::function<void()> clicked)
      : TextElement(tk_new_button(IdOf(parent)), parent), clicked_(std::move(clicked)) {}
  // Called by Handle when the page reports a Button event for this element's number.
  void Clicked() { clicked_(); }

 private:
  std::function<void()> clicked_;
};

class ProgressBar : public Element<NativeProgressBar> {
 public:
  ProgressBar(NativeControl& parent)
      : Element(tk_new_progress_bar(IdOf(parent)), WindowOf(parent)) {}
  void SetRange(int min, int max, int position) override { tk_set_range(id_, min, max, position); }
};

// Drawn from the picture's size for the page's density, and again when the density changes
// (the player zooms); not before it first comes into view.
class ImageElement : public Element<NativeImage> {
 public:
  ImageElement(TControl& control, NativeControl& parent, const String& description)
      : Element(tk_new_image(IdOf(parent), description.c_str()), WindowOf(parent)),
        control_(control) {
    // From now on the window calls Paint whenever the image might have come into view.
    window_.AddPicture([this] { Paint(); });
  }
  void SetBounds(const Rect& b) override {
    Element::SetBounds(b);
    width_ = b.width;
    height_ = b.height;
    // A ratio of 0 means not drawn at this size yet. It makes the next Paint draw even though the
    // page's density is unchanged; nothing is drawn here.
    ratio_ = 0;
  }
  void SetPicture(PictureSource source) override {
    source_ = std::move(source);
    ratio_ = 0;
    Paint();
  }
  double PixelRatio() const override { return tk_ratio(); }
  // Draws once per density. It gives up while there is no source, while files are still being
  // fetched, when this density is already drawn, or while the image is out of view. Giving up
  // leaves ratio_ alone, so a later call tries again.
  void Paint() {
    const double ratio = PixelRatio();
    if (!source_ || PicturesComing() || ratio == ratio_ || !window_.Visible() ||
        !control_.Showing() || !InClientArea(&control_)) {
      return;
    }
    // Recorded before the picture is made, so one that turns out empty is not asked for again at
    // this density until SetBounds or SetPicture resets the ratio.
    ratio_ = ratio;
    const TJPEGImage& picture = source_(ratio);
    if (picture.Empty()) return;
    tk_draw_picture(id_, picture.Pixels().data(), picture.Width(), picture.Height(),
                    ScreenPixels(width_, ratio), ScreenPixels(height_, ratio));
  }

 private:
  TControl& control_;
  PictureSource source_;
  int width_ = 0, height_ = 0;
  double ratio_ = 0;
};

// A parent must be a window or a TextElement such as a group box: the second cast is unchecked.
int IdOf(NativeControl& parent) {
  if (auto* window = dynamic_cast<Window*>(&parent)) return window->Id();
  return static_cast<TextElement&>(parent).Id();
}

// A group box's controls sit on its window.
std::map<const NativeControl*, Window*> windowOf;
// The map holds the group boxes NewGroupBox has made, each with its window already resolved, so a
// box within a box leads straight to the window. Another kind of parent has no entry, and at would
// fail.
Window& WindowOf(NativeControl& parent) {
  if (auto* window = dynamic_cast<Window*>(&parent)) return *window;
  return *windowOf.at(&parent);
}

// ---- Boxes ------------------------------------------------------------------------------

std::map<int, class Box*> boxes;

// A message box on the page. The constructor makes it, Exec opens it and handles events until it
// is answered, and the answer arrives through BoxAnswered and Answered. While open it counts as
// one box on its owner.
class Box : public ModalWindow {
 public:
  explicit Box(const BoxRequest& request)
      : owner_(static_cast<Window*>(request.ownerWindow)), text_(request.text) {
    const Words& words = SystemWords();
    String buttons;
    int defaultButton = IDOK, escape = IDOK;
    bool closeBox = true;
    // The low four bits choose the buttons and the next four the icon. A type of 0x24 gives 4, Yes
    // and No, here and 0x20, the question icon, below. The numbers after the tabs are the results:
    // 1 OK, 2 Cancel, 6 Yes, 7 No.
    switch (request.type & 0x0F) {
      case MB_YESNO:
        buttons = String(words.yes) + "\t6\n" + words.no + "\t7";
        defaultButton = IDYES;
        escape = IDNO;  // Esc says no; no close box, as the system's Yes/No box
        closeBox = false;
        break;
      case MB_YESNOCANCEL:
        buttons = String(words.yes) + "\t6\n" + words.no + "\t7\n" + words.cancel + "\t2";
        defaultButton = IDYES;
        escape = IDCANCEL;
        break;
      case MB_OKCANCEL:
        buttons = String(words.ok) + "\t1\n" + words.cancel + "\t2";
        escape = IDCANCEL;
        break;
      default:
        // With a single button, Esc gives IDOK as well, from the initial values above.
        buttons = String(words.ok) + "\t1";
    }
    // This copy may be wrapped for display; text_ keeps the words as requested, and BoxText
    // returns those.
    String text = request.text;
    if (request.classic) {
      // ShowMessage's box wraps its text at half the screen's width, as the rules lay it out.
      text.clear();
      // On a screen 1280 wide the lines wrap at 640.
      const std::vector<String> lines =
          WrapLines(request.text, CurrentNatives().Measurer(), tk_screen_width() / 2);
      for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    }
    // The icon bits are compared as one value and not tested singly, because the exclamation's
    // 0x30 contains the bits of both the hand's 0x10 and the question's 0x20.
    const char* icon = (request.type & 0xF0) == MB_ICONQUESTION      ? "question"
                       : (request.type & 0xF0) == MB_ICONHAND        ? "stop"
                       : (request.type & 0xF0) == MB_ICONEXCLAMATION ? "warning"
                       : (request.type & 0xF0) == MB_ICONASTERISK    ? "information"
                                                                     : "";
    // A box without an owner is made modal by the page; one with an owner blocks that window
    // through BoxOpened.
    id_ = tk_new_box(request.caption.c_str(), text.c_str(), buttons.c_str(), defaultButton, escape,
                     closeBox, owner_ == nullptr, words.close, icon);
    boxes[id_] = this;
  }
  ~Box() override {
    boxes.erase(id_);
    // Closing an open box here brings the owner's count down again; otherwise its window would
    // stay inert.
    if (open_) Close();
    tk_remove(id_);
  }
  bool IsOpen() const override { return open_; }
  int Result() const override { return result_; }
  // The caller may supply its own event loop in serve; without one, events are handled here until
  // an answer closes the box or the program quits. A box still open afterwards was not answered,
  // so it is closed and the result stays IDCANCEL.
  int Exec(const std::function<void()>& serve) override {
    Open();
    if (serve) {
      serve();
    } else {
      while (open_ && !Quitting()) HandleNextEvent();
    }
    if (open_) Close();
    return result_;
  }
  void Answered(int result) {
    // An answer to a box already closed is ignored, as a second Close would lower the owner's
    // count twice.
    if (!open_) return;
    result_ = result;
    Close();
  }
  const String& Text() const { return text_; }
  int Owner() const { return owner_ != nullptr ? owner_->Id() : 0; }

 private:
  void Open() {
    open_ = true;
    if (owner_ != nullptr) owner_->BoxOpened();
    tk_show_box(id_);
  }
  void Close() {
    open_ = false;
    tk_close_box(id_);
    if (owner_ != nullptr) owner_->BoxClosed();
  }
  Window* owner_;
  String text_;
  int id_ = 0;
  bool open_ = false;
  int result_ = IDCANCEL;
};

// ---- The files the page fetches ---------------------------------------------------------

std::vector<FetchedFile>& Files() {
  // Made on the first call, so Fetch works even when it is called while other files' globals are
  // still being set up.
  static std::vector<FetchedFile> files;
  return files;
}

class WebNatives : public Natives {
 public:
  void Start(TApplication&) override {
    // This object outlives a run, so the flag left by an earlier Quit must be cleared or the loops
    // would end at once.
    quitting = false;
    measurer_.Reset();
    for (const auto& [name, code] : KeyNames) tk_key_name(name, code);
    tk_watch_ratio();
    // The pictures come while the first window is up; they are drawn once they are all here.
    for (const FetchedFile& file : Files()) {
      // The buffer's address identifies a file, so starting again does not fetch it a second time.
      if (fetched_.contains(file.bytes)) continue;
      fetched_.insert({file.bytes, true});
      tk_fetch_into(file.path, file.bytes, int(file.size));
      // Counted up here and down by Fetched events. Those are handled after Start returns, so the
      // count cannot reach 0 while files are still being added.
      ++fetching;
    }
  }
  void Stop() override { tk_stop(); }
  // Sets a flag that the event loops look at, so the event in hand is finished first.
  void Quit() override { quitting = true; }
  bool SetIcon(std::span<const std::span<const unsigned char>> sizes) override {
    // The first size is the one used, and the list must not be empty.
    const auto& png = sizes.front();
    constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first, so that the comparison cannot read past the end of a short
    // image. Data that is not a PNG is refused and the icon stays as it was.
    if (png.size() < sizeof signature || !std::equal(signature, signature + 8, png.begin())) {
      return false;
    }
    tk_set_icon(png.data(), int(png.size()));
    return true;
  }
  const TextMeasurer& Measurer() const override { return measurer_; }

  std::unique_ptr<NativeWindow> NewWindow(TForm&, WindowInput& input,
                                          const String& caption) override {
    return std::make_unique<Window>(input, caption);
  }
  std::unique_ptr<NativeLabel> NewLabel(TControl&, NativeControl& parent) override {
    return std::make_unique<Label>(parent);
  }
  std::unique_ptr<NativeText> NewButton(TControl&, NativeControl& parent,
                                        std::function<void()> clicked) override {
    return std::make_unique<ButtonElement>(parent, std::move(clicked));
  }
  std::unique_ptr<NativeText> NewGroupBox(TControl&, NativeControl& parent) override {
    auto box = std::make_unique<TextElement>(tk_new_group_box(IdOf(parent)), parent);
    // Entered here so that controls placed on the group box later can find their window.
    windowOf[box.get()] = &WindowOf(parent);
    return box;
  }
  std::unique_ptr<NativeText> NewMemo(TControl&, NativeControl& parent, bool readOnly,
                                      bool verticalScrollBar) override {
    return std::make_unique<TextElement>(tk_new_memo(IdOf(parent), readOnly, verticalScrollBar),
                                         parent);
  }
  std::unique_ptr<NativeProgressBar> NewProgressBar(TControl&, NativeControl& parent) override {
    return std::make_unique<ProgressBar>(parent);
  }
  std::unique_ptr<NativeImage> NewImage(TControl& image, NativeControl& parent) override {
    // A control that is not a TImage gets an empty description.
    const auto* picture = dynamic_cast<const TImage*>(&image);
    return std::make_unique<ImageElement>(image, parent, picture ? picture->Description : String());
  }
  std::unique_ptr<ModalWindow> NewBox(const BoxRequest& request) override {
    return std::make_unique<Box>(request);
  }

  bool quitting = false;
  int fetching = 0;  // pictures on their way

 private:
  PageMeasurer measurer_;
  std::map<const unsigned char*, bool> fetched_;
};

WebNatives& TheNatives() {
  // Within this function the name hides the map of elements declared above.
  static WebNatives natives;
  return natives;
}

// Returns null for an unknown number. A dynamic_cast of null is null too, so callers can cast the
// result and test once.
NativeControl* Find(int id) {
  const auto found = natives.find(id);
  return found != natives.end() ? found->second : nullptr;
}

}  // namespace

// Notes the files without fetching them; the next Start does that.
bool Fetch(std::span<const FetchedFile> files) {
  Files().insert(Files().end(), files.begin(), files.end());
  return true;
}

bool Quitting() { return TheNatives().quitting; }

namespace {
bool PicturesComing() { return TheNatives().fetching > 0; }

// Goes through the images of all windows, for changes that concern the whole page. Paint skips
// those that are hidden or already drawn at the current density.
void PaintPictures() {
  for (const auto& [id, native] : natives) {
    if (auto* image = dynamic_cast<ImageElement*>(native)) image->Paint();
  }
}
}  // namespace

// An answer for a box that has since been destroyed finds no entry and is dropped.
void BoxAnswered(int id, int result) {
  const auto found = boxes.find(id);
  if (found != boxes.end()) found->second->Answered(result);
}

// Searches the map by value, the reverse of Find, and gives 0 when the native is not in it.
int ElementOf(const NativeControl* native) {
  for (const auto& [id, element] : natives) {
    if (element == native) return id;
  }
  return 0;
}

std::string BoxText(int box) {
  const auto found = boxes.find(box);
  return found != boxes.end() ? found->second->Text() : std::string();
}

int BoxOwner(int box) {
  const auto found = boxes.find(box);
  return found != boxes.end() ? found->second->Owner() : 0;
}

namespace {

// The player's input as plain facts for the rules of the window it is for. A window that
// takes no input gets none of it: the page has made it inert, and what was queued before
// that is dropped here.
void Handle(const Event& e) {
  switch (e[0]) {
    case Tick:
      TimerTicked(e[1]);
      return;
    case Answer:
      BoxAnswered(e[1], e[2]);
      return;
    case Ratio:
      PaintPictures();
      return;
    case Fetched:
      if (--TheNatives().fetching == 0) PaintPictures();
      return;
    case Button:
      if (auto* button = dynamic_cast<ButtonElement*>(Find(e[1]))) button->Clicked();
      return;
    default:
      break;
  }
  auto* window = dynamic_cast<Window*>(Find(e[1]));
  if (window == nullptr) return;
  WindowInput& input = window->Input();
  switch (e[0]) {
    case Activate:
      input.Activated();
      return;
    case Focus:
      // The page's news of its focus counts while it is still the page's focus: when the
      // program hides or disables the control with the focus, the page tells that the focus
      // is gone, and by the time that is read the rules have moved it on to the next control.
      if (tk_focus_id(window->Id()) == e[2]) window->FocusedByPage(Find(e[2]));
      return;
    case Moved:
      window->MovedByPage(e[2], e[3]);
      return;
    case Move:
      tk_set_cursor(window->Id(), input.HandAt(e[2], e[3]));
      return;
    default:
      break;
  }
  if (!window->InputEnabled()) return;
  switch (e[0]) {
    case Press:
      input.Press(e[2], e[3]);
      break;
    case Release:
      input.Release(e[2], e[3]);
      break;
    case Double:
      input.DoubleClick(e[2], e[3]);
      break;
    case Key:
      input.Key(e[2], e[3], e[4] != 0, e[5] != 0);
      break;
    case Close:
      input.CloseBox();
      break;
    default:
      break;
  }
}

}  // namespace

void HandleNextEvent() { Handle(NextEvent()); }

// Handles at most one event and does not wait: false means the queue was empty, so a caller can
// repeat it until then to drain the queue.
bool HandleQueuedEvent() {
  Event event{};
  if (!tk_take_event(event.data())) return false;
  Handle(event);
  return true;
}

}  // namespace web

Natives& CurrentNatives() { return web::TheNatives(); }

}  // namespace toolkit
