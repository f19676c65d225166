#pragma once
// The controls a window is made of. Each takes its design, position, size, texts and looks,
// as one designated-initialiser table, and is owned by its form.
#include <span>

#include "Core.h"
#include "Native.h"
#include "Picture.h"

// Colours as 0x00BBGGRR, and the system colours that follow the desktop's palette.
enum TColor : std::uint32_t {
  clRed = 0x0000FF,
  clGreen = 0x008000,
  clBlue = 0xFF0000,
  clWindowText = 0x80000008,
  clBtnFace = 0x8000000F,
};
constexpr TColor RGB(int r, int g, int b) { return TColor(r | g << 8 | b << 16); }

enum TCursor { crDefault, crHandPoint };
enum TScrollStyle { ssNone, ssVertical };

struct TFontDesign {
  TColor Color = clWindowText;
  bool Underline = false;
};

// A visible control: a child of its form or of a group box. It holds its state; its native
// control, made by the platform, shows it.
class TControl : public TComponent {
 public:
  ~TControl() override;

 protected:
  explicit TControl(TComponent* AOwner);
  // Places the control in its parent at the designed place (scaled with the font). Its native
  // is made with its window's.
  void Attach(TControl* Parent, int Left, int Top, int Width, int Height, bool Visible,
              bool Enabled);
  // Where the control is now, in its parent's client coordinates.
  void SetBounds(int Left, int Top, int Width, int Height);
  // The native control for this one in its parent's native, showing what the control holds;
  // its place, visibility and enabled state are mirrored after, then Made is called.
  virtual std::unique_ptr<toolkit::NativeControl> NewNative(toolkit::NativeControl& parent);
  virtual void Made() {}
  // Brings the control's place up to date where it waits for a layout; see TLabel.
  virtual void Settle() const {}
  // The native, where it has been made; the rules mirror their state to it only then.
  toolkit::NativeControl* MadeNative() const { return native_.get(); }

  virtual int GetLeft() const;
  virtual void SetLeft(const int& value);
  virtual int GetTop() const;
  virtual void SetTop(const int& value);
  virtual int GetWidth() const;
  virtual void SetWidth(const int& value);
  virtual int GetHeight() const;
  virtual void SetHeight(const int& value);
  virtual bool GetVisible() const;
  virtual void SetVisible(const bool& value);
  virtual bool GetEnabled() const;
  virtual void SetEnabled(const bool& value);

 public:
  Property<&TControl::GetLeft, &TControl::SetLeft> Left{this};
  Property<&TControl::GetTop, &TControl::SetTop> Top{this};
  Property<&TControl::GetWidth, &TControl::SetWidth> Width{this};
  Property<&TControl::GetHeight, &TControl::SetHeight> Height{this};
  Property<&TControl::GetVisible, &TControl::SetVisible> Visible{this};
  Property<&TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};

  // The form the control sits on, and the control it sits in (its form, or a group box).
  class TForm* Form() const;
  TControl* Parent() const { return parent_; }
  // Place in the window's tab order; -1 places it after the numbered ones.
  int TabOrder() const { return tabOrder_; }
  // Where the control is in its form's client area.
  toolkit::Rect BoundsInForm() const;
  // Shown, with every control it sits in, whether or not its window is.
  bool Showing() const;
  // Shown and enabled with every control it sits in.
  bool Usable() const;
  // The native control that shows it; for the platform and the toolkit's tests. A window's
  // natives, its controls' with it, are made when it is first shown: nothing of a window the
  // player has not seen holds up the first one. Asked for before that, they are made then.
  toolkit::NativeControl* Native() const;

 protected:
  int tabOrder_ = -1;
  toolkit::Rect bounds_;
  bool visible_ = true, enabled_ = true;

 private:
  friend class TForm;
  void MakeNative();  // in its parent's, which is made
  TControl* parent_ = nullptr;
  std::unique_ptr<toolkit::NativeControl> native_;
};

// A text. With AutoSize (the default) it fits its caption on one line, keeping its left edge;
// without it, it keeps its size, wraps at spaces when WordWrap is set and cuts off the rest.
class TLabel : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 65, Height = 13;
    String Caption{};
    TFontDesign Font{};
    TCursor Cursor = crDefault;
    bool AutoSize = true;
    bool WordWrap = false;
    bool Visible = true;
    bool Enabled = true;
    TNotifyEvent OnClick{};
  };
  TLabel(TComponent* AOwner, const Design& design);

 private:
  String GetCaption() const;
  void SetCaption(const String& value);

 public:
  Property<&TLabel::GetCaption, &TLabel::SetCaption> Caption{this};
  TNotifyEvent OnClick;
  // The caption broken into the lines it is drawn in.
  const std::vector<String>& Lines() const {
    Settle();
    return lines_;
  }
  bool Hand() const { return hand_; }  // the pointer over it is a hand

 protected:
  void SetWidth(const int& value) override;

 private:
  std::unique_ptr<toolkit::NativeControl> NewNative(toolkit::NativeControl& parent) override;
  toolkit::NativeLabel* Label() const;
  // The lines, and with AutoSize the size, for the caption: at once where the label is made,
  // otherwise when first needed, so that the windows not yet shown measure none of their
  // texts before the first one is painted.
  void Layout();
  void Settle() const override;
  void LayOutNow();
  bool laidOut_ = false;
  String caption_;
  TFontDesign font_;
  bool autoSize_;
  bool wordWrap_;
  bool hand_;
  std::vector<String> lines_;
};

class TButton : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 75, Height = 25;
    String Caption{};
    int TabOrder = -1;
    bool Visible = true;
    bool Enabled = true;
    TNotifyEvent OnClick{};
  };
  TButton(TComponent* AOwner, const Design& design);

 private:
  String GetCaption() const;
  void SetCaption(const String& value);

 public:
  Property<&TButton::GetCaption, &TButton::SetCaption> Caption{this};
  TNotifyEvent OnClick;

 private:
  std::unique_ptr<toolkit::NativeControl> NewNative(toolkit::NativeControl& parent) override;
  String caption_;
};

// A framed box with a caption; a parent for the controls inside it.
class TGroupBox : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 185, Height = 105;
    String Caption{};
    int TabOrder = -1;
    bool Visible = true;
    bool Enabled = true;
  };
  TGroupBox(TComponent* AOwner, const Design& design);

 private:
  String GetCaption() const;
  void SetCaption(const String& value);

 public:
  Property<&TGroupBox::GetCaption, &TGroupBox::SetCaption> Caption{this};

 private:
  std::unique_ptr<toolkit::NativeControl> NewNative(toolkit::NativeControl& parent) override;
  String caption_;
};

// A multi-line text that wraps at its width.
class TMemo : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 185, Height = 89;
    String Text{};
    bool ReadOnly = false;
    TScrollStyle ScrollBars = ssNone;
    int TabOrder = -1;
    bool Visible = true;
    bool Enabled = true;
  };
  TMemo(TComponent* AOwner, const Design& design);

 private:
  String GetText() const;
  void SetText(const String& value);

 public:
  Property<&TMemo::GetText, &TMemo::SetText> Text{this};

 private:
  std::unique_ptr<toolkit::NativeControl> NewNative(toolkit::NativeControl& parent) override;
  void Made() override;
  String text_;
  bool readOnly_, verticalScrollBar_;
};

// A picture. With AutoSize the control takes the picture's size. On a dense screen it is
// drawn from the smallest of the picture's sizes that covers the screen pixels it takes,
// scaled down smoothly where the density is no whole multiple; the control keeps the size
// the design gives it.
class TImage : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 105, Height = 105;
    TPictureBytes Picture{};  // JPEG bytes carried by the program, at one size or several
    bool AutoSize = false;
    bool Visible = true;
    bool Enabled = true;
    String Description{};  // what the picture shows, in words, for players who cannot see it
  };
  TImage(TComponent* AOwner, const Design& design);

  // The picture as the screen shows it: of its sizes, the one for the screen's density.
  const TJPEGImage& Picture() const;
  const String Description;

 private:
  std::unique_ptr<toolkit::NativeControl> NewNative(toolkit::NativeControl& parent) override;
  void Made() override;
  static constexpr std::size_t None = std::size_t(-1);
  // Of the picture's sizes, the one to draw at `ratio` screen pixels to a pixel.
  std::size_t SizeFor(double ratio) const;
  const TJPEGImage& PictureFor(double ratio) const;

  // The picture is decoded when it is first needed, mostly when it first comes into view:
  // the windows that start hidden, and the parts of a window beyond its edges, cost
  // nothing at start-up. Only the size in use is decoded.
  TPictureBytes bytes_;
  int width_ = 0, height_ = 0;  // of the design's size
  mutable TJPEGImage picture_;
  mutable std::size_t decoded_ = None;
};

// A horizontal bar. A Position outside Min..Max is stored as the nearest end.
class TProgressBar : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 150, Height = 17;
    int Min = 0, Max = 100, Position = 0;
    int TabOrder = -1;
    bool Visible = true;
    bool Enabled = true;
  };
  TProgressBar(TComponent* AOwner, const Design& design);

 private:
  int GetMin() const { return min_; }
  void SetMin(const int& value);
  int GetMax() const { return max_; }
  void SetMax(const int& value);
  int GetPosition() const { return position_; }
  void SetPosition(const int& value);
  void Update();
  std::unique_ptr<toolkit::NativeControl> NewNative(toolkit::NativeControl& parent) override;
  void Made() override;

 public:
  Property<&TProgressBar::GetMin, &TProgressBar::SetMin> Min{this};
  Property<&TProgressBar::GetMax, &TProgressBar::SetMax> Max{this};
  Property<&TProgressBar::GetPosition, &TProgressBar::SetPosition> Position{this};

 private:
  int min_, max_, position_;
};

// Stands for the application manifest that asks for the system's themed controls;
// it has no behaviour while the program runs.
class TXPManifest : public TComponent {
 public:
  explicit TXPManifest(TComponent* AOwner) : TComponent(AOwner) {}
};
