#!/usr/bin/env bash
# Makes the HEIF test photos from cat.jpg (run once; the files are kept in the repository):
#   turned.jpg   64 x 48, a red mark at the top left, an sRGB ICC profile, Exif orientation 6
#   turned.heic  turned.jpg through heif-enc (HEVC): the profile and the Exif block copied,
#                no rotation property, so only the Exif orientation turns it
#   turned.avif  the same as AV1
#   alpha.avif   the photo with alpha rising from 0 at the left edge, same profile
# Needs python3-pil and libheif-examples (heif-enc).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$here/cat.jpg" "$work" <<'PY'
import sys
from PIL import Image, ImageCms
source, work = sys.argv[1], sys.argv[2]
small = Image.open(source).convert('RGB').resize((64, 48), Image.LANCZOS)
for x in range(12):
    for y in range(6):
        small.putpixel((x, y), (255, 0, 0))
icc = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()
exif = Image.Exif()
exif[0x0112] = 6
small.save(work + '/turned.jpg', quality=95, icc_profile=icc, exif=exif.tobytes())
rgba = small.convert('RGBA')
rgba.putdata([(r, g, b, min(255, (i % 64) * 8)) for i, (r, g, b, _) in enumerate(rgba.getdata())])
rgba.save(work + '/alpha.png', icc_profile=icc)
PY
cp "$work/turned.jpg" "$here/turned.jpg"
heif-enc -q 90 -o "$here/turned.heic" "$work/turned.jpg"
heif-enc -q 90 -o "$here/turned.avif" "$work/turned.jpg"
heif-enc -q 90 -o "$here/alpha.avif" "$work/alpha.png"
