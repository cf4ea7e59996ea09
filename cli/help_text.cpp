#include "cli/help_text.h"

#include "cli/field_assignment.h"

namespace halvorn::cli {

namespace {

constexpr const char* kHelp = R"(Usage:
  halvorn-cli process PHOTO... [options] [--json]
  halvorn-cli session FILE.hvs [output options]
  halvorn-cli params show FILE [--json]
  halvorn-cli params fields
  halvorn-cli materials [--defaults] [--json]
  halvorn-cli machines [--json]
  halvorn-cli advise PHOTO [--size SIZE] [--dpi N] [--machine MAKE --model MODEL] [--json]
  halvorn-cli card --out CARD.png [--layout CARD.json] [--size WxH{mm|cm|in}] [options]
  halvorn-cli calibrate PHOTO[@POWER]... --layout CARD.json --name NAME [--type TYPE]
              [--json] [options]
  halvorn-cli --help | --version   (-h, -V)

Engraves photos with the material and machine of the user libraries, with the same
results as the window ("Final Process", then "Save Images...").

process: each photo (JPEG, PNG, BMP, TIFF, GIF, WebP, HEIC, AVIF; "-": read from the
standard input) is opened as the window opens it, then changed in this order:
  --material NAME [--material-type TYPE]
                       a working material of the user library (default: the current
                       one of the preferences); its record becomes the parameters
  --machine MAKE --model MODEL
                       a model of the user machine library (default: the current one)
  --no-material-defaults  do not apply the material's defaults when opening
  --no-auto-levels     keep black, white and midtone as they are when opening
  --remove-background  make the background of the photo transparent
  --resize WxH         resample the photo to W x H pixels first; W, xH or N% keep the
                       aspect ratio (800, x600, 50%)
  --params FILE.hvp    import a parameter file (as the panel's Import)
  --dpi N              image resolution, dots per inch (after --params, which replaces it)
  --set FIELD=VALUE    set a field of the parameter record; repeatable
                       (halvorn-cli params fields lists the fields)
  --size SIZE          last: resample the photo to the physical size SIZE at the
                       engraver's resolution (machineDpi), or at --dpi, keeping its
                       aspect ratio: W, xH or WxH in mm, cm or in (100mm, x4in,
                       100x80mm: the largest size within 100 x 80 mm). A unit written
                       on one side only applies to both; each side may have its own
                       (10cmx4in). Not with --resize

Output options (process and session):
  --engraved PATH, --grayscale PATH, --simulated PATH, --original PATH
                       write that image of the photo; the type follows the extension
                       (.png, .bmp, .tif/.tiff, .jpg/.jpeg; another one is refused; the
                       engraved image is no JPEG). One photo only. "-" writes one
                       image to the standard output, of the --type (default png)
  --type TYPE          png, bmp, tif, tiff, jpg or jpeg: the type of the image on "-"
  --out DIR, -o DIR    write into DIR under the names "Save Images..." proposes, e.g.
                       "cat (ENGR).png"; the engraved image unless --formats says more
  --formats LIST       which images --out writes: engraved=png,simulated=jpg,...
                       (engraved, grayscale, simulated, original; a name without
                       "=TYPE" takes the default file type of the preferences)
  --export-params FILE.hvp  write the final working parameters. One photo only.
  --save-session FILE.hvs   (process) write the session of the processed photo, which
                       "halvorn-cli session" and the window open. One photo only.
  --report FILE.pdf    write the one-page report (images, parameters, engraver) as PDF,
                       as "Export Report as PDF..." does. One photo only.
  --gcode FILE.gcode   write the engraved image as raster G-code for GRBL 1.1 laser
                       machines (laser mode, $32=1), flipped as the saved images; "-"
                       writes it to the standard output. One photo only. Its result
                       line gives the estimated job time, the extent and the size.
  --gcode-set KEY=VALUE  a G-code setting for this run, over the ones stored for the
                       machine; repeatable (the keys are listed below)
  --flip-h, --flip-v   flip the saved images horizontally / vertically (exactly these)
  --no-flip            flip nothing. Without any of the three: horizontally when the
                       record's mirrorEnabled is on and the preferences' never-mirror off
  --seed N             seed of a generated material surface (reproducible simulations)
  --threads N          worker threads of the processing (default: every core); the
                       images are the same for any number
  --force              overwrite existing files (an input file is never overwritten)
  --progress           a progress bar on the error stream (default when it is a terminal)
  --quiet, -q          nothing but the errors
  --verbose, -v        also each step of each photo with its time, on the error stream
  --json               (process) for each photo one JSON object on one line of the
                       standard output instead of the "wrote" lines: the photo as read,
                       the settings it was processed with, every file written (kind,
                       path, format, bytes, pixel size and depth), its warnings and
                       errors and the seconds of each step; also for a photo that
                       failed. Images then go to files, not to "-"
  --readout            (process) tell how good the engraving will look: the tone error
                       and structural similarity of the simulation against the
                       grayscale seen from 30 cm, and the tones told apart

An image the run does not make (the simulated one with the simulation off) is skipped
with a warning. A resolution mismatch between image and machine is warned about.
Among the results, lines "advice: PHOTO: SEVERITY: TEXT" give what the engraving advice
finds on the image as processed (severity notice or warning; --json and advise give
every item) and "advice: PHOTO: Recommended: ..." the resample it recommends.

--set values: a float takes a number (gamma=2.2), an int32 or uint8 field a whole
number (thresholdLevel=140). An array takes a comma list in stored order that fills it
from the start, the rest becoming 0 (responseTable=1,20,4; markColours: 30 numbers);
FIELD[N]=VALUE sets element N from 0 (tint[2]=50, markColours[1]=10,20,30).

params fields: every field of the record with its type, unit and the range the parameter
panel allows ("any" for the fields it does not edit, which --set takes in any value of
their type); --set refuses a value outside the panel's range.
params show: every field of the record in a .hvp, .hvs or prefs.bin, "name = value"
(values as --set takes them), or with --json one object in the record's field order.
materials: the working materials of the user library as TYPE<tab>NAME (--defaults: the
shipped default entries); --json: every field of each material with its record.
machines: MAKE<tab>MODEL<tab>default|working; --json: every value of each model.
advise: the engraving advice for a photo on the current machine (or --machine --model)
without processing it: its size at its own resolution and at --size, the engraved lines
per image pixel (above 1.5 the burn darkens strongly), the spot against the line pitch
with the machine resolution that brings them closest, enlargement beyond the photo's
pixels, and the recommended resample with the options of process that carry it out.
--dpi and --size mean what they mean to process. --json: one object with the photo, the
machine, "unit" (of the lengths), "items" (kind, severity, text and figures) and
"recommendation" (width, height, dpi, text; null when there is none).

G-code settings (--gcode-set KEY=VALUE), kept per machine model in gcode-settings.xml in
the user's data folder:
  max-s          S of full power, GRBL's $30 (default 1000)
  min-s          grey power: pixels whose S would be lower are not burned (0)
  power-mode     m4 dynamic power or m3 constant power (m4)
  overscan       run-up before and run-out after the burns of each line, mm (2.5)
  bidirectional  1 serpentine lines, 0 every line left to right (1)
  scan-offset    mm added to the X of the right-to-left lines (0)
  origin         X0 Y0 at the image's lower-left, upper-left or centre (lower-left)
  rapid-gap      gaps longer than this, mm, are crossed with G0; 0 never (20)
  rapid-rate     mm/min of the G0 moves, for the estimate (the machine's maximum speed)
  air-assist     1 switches air assist on with M8 and off with M9 (0)
S is the power percent of max-s, F the speed percent of the machine's maximum speed; an
8-bit engraving (screen without threshold) is burned with grey power.

card: a test card for calibrating a material, with its layout file (card --help).
calibrate: a material calibrated from photos of its burned card, saved as a working
material of the user library (calibrate --help).

Exit status: 0 success, 1 a photo or file failed (the others are still processed),
2 a usage error.
)";

}  // namespace

std::string HelpText() {
    return kHelp;
}

std::string UsageHint() {
    return "Run 'halvorn-cli --help' for the commands and options.\n";
}

}  // namespace halvorn::cli
