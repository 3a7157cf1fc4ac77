// The file dialogs' filters. The commands write them as "Description|pattern;pattern|..." pairs;
// the dialogs take "Description (pattern pattern);;...". The desktop's own dialogs compare names
// with letter case, so every letter of a pattern is written to match either case: "*.jpg"
// finds "IMG.JPG" too.
#pragma once

#include <string>
#include <string_view>

namespace filedialogs {

// The video files of "Add video", "Add videos" and "Set video file".
inline constexpr const char* kVideoFilter
    = "AVI (Audio Video Interleave) (*.avi)|*.avi"
      "|MPEG (Motion Picture Expert Group) (*.mpeg)|*.mpeg; *.mpg"
      "|IFO (DVD titleset) (*.ifo)|*.ifo"
      "|VOB (DVD raw MPEG) (*.vob)|*.vob"
      "|PS (MPEG program stream) (*.ps)|*.ps"
      "|TS (MPEG transport stream) (*.ts)|*.ts"
      "|M4V (MPEG-4 video) (*.m4v)|*.m4v"
      "|DAT (VCD, SVCD) (*.dat)|*.dat"
      "|M2TS (Blu-Ray) (*.m2ts)|*.m2ts"
      "|EVO (HD-DVD) (*.evo)|*.evo"
      "|MKV (Matroska) (*.mkv)|*.mkv"
      "|MOV (Quicktime) (*.mov)|*.mov; *.mp4; *.m4a;"
      "|3GP (3rd generation cellphone video) (*.3gp)|*.3gp"
      "|WM (Windows Media) (*.wm)|*.wm"
      "|WMV (Windows Media Video) (*.wmv)|*.wmv"
      "|ASF (Advanced Stream Format) (*.asf)|*.asf"
      "|WMR (Windows Media Recorder) (*.wmr)|*.wmr"
      "|DVR-MS (Digital Video Recorder MicroSoft) (*.dvr-ms)|*.dvr-ms"
      "|TIVO (TiVo Digital Video) (*.tivo)|*.tivo"
      "|XVID (*.xvid)|*.xvid"
      "|DIVX (*.Divx)|*.Divx"
      "|AVS (Avisynth) (*.avs)|*.avs"
      "|OGG (Ogg vorbis) (*.ogg)|*.ogg"
      "|OGM (Ogg media) (*.ogm)|*.ogm"
      "|FLV (Flash) (*.flv)|*.flv"
      "|SWF (ShockWave Flash) (*.swf)|*.swf"
      "|NSV (Nullsoft Video) (*.nsv)|*.nsv";

// "*.jpg" -> "*.[jJ][pP][gG]"; characters other than ASCII letters are kept.
std::string AnyCasePattern(std::string_view pattern);

// "Desc|a;b|Other|c" -> "Desc (A B);;Other (C)" where A, B, C are the any-case patterns.
// Blank patterns are dropped; a pair without patterns, or a trailing "|", adds no entry.
std::string QtFileFilter(std::string_view filter);

} // namespace filedialogs
