#!/usr/bin/env bash
# Builds the npm packages into dist/npm/ (or the folder given): txt2pcx-VERSION.tgz, the
# renderer in WebAssembly from the page's build (scripts/build-web.sh, into build-web/ or
# $TXT2PCX_WEB_BUILD), and the plugins markdown-it-txt2pcx and rehype-txt2pcx, all at the
# version of project() in CMakeLists.txt. Two builds of one commit give the same
# tarballs: every file is made from the sources alone, and npm pack dates them alike.
# Publishing them is a human step: `npm publish dist/npm/txt2pcx-VERSION.tgz`, then the
# plugins.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist/npm}
web=${TXT2PCX_WEB_BUILD:-build-web}
scripts/build-web.sh "$web"

version=$(sed -n 's/^project(txt2pcx VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "build-npm.sh: no version in CMakeLists.txt" >&2; exit 1; }
stage=$out/stage
mkdir -p "$out"
destination=$(cd "$out" && pwd)
rm -rf "$stage"
mkdir -p "$stage"

# The package.json of npm/NAME with the version (and the plugins' txt2pcx) set.
write_package_json() {  # name, destination
  node -e '
    const fs = require("fs");
    const [source, destination, version] = process.argv.slice(1);
    const manifest = JSON.parse(fs.readFileSync(source, "utf8"));
    manifest.version = version;
    for (const field of ["dependencies", "peerDependencies"])
      if (manifest[field] && manifest[field].txt2pcx) manifest[field].txt2pcx = version;
    fs.writeFileSync(destination, JSON.stringify(manifest, null, 2) + "\n");
  ' "npm/$1/package.json" "$2/package.json" "$version"
}

core=$stage/txt2pcx
mkdir -p "$core/fonts"
node npm/assemble.mjs "$web/web/txt2pcx_library.js" "$web/web/txt2pcx_library.wasm" "$version" "$core" \
  txt2pcx/*.def
cp npm/txt2pcx/index.d.ts npm/txt2pcx/README.md "$core/"
cp npm/txt2pcx/index.d.ts "$core/index.d.cts"
cp cmake/package/copyright "$core/COPYRIGHT"
cp docs/fonts/LICENSE docs/fonts/OFL-Terminus.txt "$core/fonts/"
write_package_json txt2pcx "$core"

for plugin in markdown-it-txt2pcx rehype-txt2pcx; do
  mkdir -p "$stage/$plugin"
  cp npm/$plugin/index.cjs npm/$plugin/index.mjs npm/$plugin/index.d.ts npm/$plugin/index.d.cts \
    npm/$plugin/README.md npm/shared/fence.cjs "$stage/$plugin/"
  cp cmake/package/copyright "$stage/$plugin/COPYRIGHT"
  write_package_json "$plugin" "$stage/$plugin"
done

# Modes as a checkout makes them whatever the umask: npm pack keeps them.
find "$stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
for package in txt2pcx markdown-it-txt2pcx rehype-txt2pcx; do
  rm -f "$out/$package-$version.tgz"
  (cd "$stage/$package" && npm pack --silent --pack-destination "$destination" >/dev/null)
done
ls -l "$out"/*-"$version".tgz
