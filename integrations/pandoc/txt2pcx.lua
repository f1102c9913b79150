-- txt2pcx.lua: a pandoc filter that draws every code block of the class txt2pcx
-- (```txt2pcx) as a picture, through the txt2pcx program (on PATH, or $TXT2PCX).
--
--   ```{.txt2pcx def="square" invert="true" format="png" alt="The network"}
--
-- def= a shipped definition file's name (beside the program), or a path with a '/'
-- (relative to the working directory); invert=true draws white on black; format=png|svg;
-- alt= the text alternative (default: the block's first line). The pictures go to
-- txt2pcx-images/ (the metadata field txt2pcx-dir changes it), each named by a hash of
-- what makes it, so an unchanged diagram is not drawn again. A diagram the program
-- refuses stays a code block, with a warning on standard error.

-- The program writes PNG now. Once it writes SVG, make this true: HTML outputs then
-- take SVG by default.
local SVG_FOR_HTML = false

local picture_dir = "txt2pcx-images"

local function default_format()
  if SVG_FOR_HTML and FORMAT:match("html") then return "svg" end
  return "png"
end

local function readable(path)
  local f = io.open(path, "rb")
  if f then f:close() end
  return f ~= nil
end

local function read_bytes(path, count)
  local f = io.open(path, "rb")
  if not f then return nil end
  local bytes = f:read(count or "a")
  f:close()
  return bytes
end

local function document_name()
  local files = PANDOC_STATE.input_files
  if #files == 0 or (#files == 1 and files[1] == "-") then return "(standard input)" end
  return table.concat(files, ", ")
end

local function warn(block_text, message)
  io.stderr:write(string.format('[WARNING] %s: txt2pcx diagram "%s" not drawn: %s\n',
                                document_name(), block_text:match("^[^\n]*"), message))
end

-- The program, found once: its real path (the program looks for its definition
-- files beside its real file, so a link on PATH is followed) and its size, which
-- goes into every picture's name so that another version draws afresh.
local program
local function find_program()
  if program ~= nil then return program end
  program = false
  local path = os.getenv("TXT2PCX")
  if path == nil or path == "" then
    path = nil
    for dir in (os.getenv("PATH") or ""):gmatch("[^:]*") do
      local candidate = pandoc.path.join({dir == "" and "." or dir, "txt2pcx"})
      if readable(candidate) then path = candidate; break end
    end
  end
  if path == nil or not readable(path) then return program end
  local ok, real = pcall(pandoc.pipe, "readlink", {"-f", "--", path}, "")
  real = ok and real:gsub("\n$", "") or path
  local f = io.open(real, "rb")
  program = {path = real, dir = pandoc.path.directory(real), size = f:seek("end")}
  f:close()
  return program
end

-- The program adds ".def" to a name without any '.'; a bare name lies beside the
-- program; a path is relative to the working directory (joined, not normalized, so
-- that it keeps its '.' and the program adds nothing more).
local function definition_path(prog, def)
  if def == nil then
    local base = pandoc.path.filename(prog.path)
    local stem = base:match("^(.*)%.[^.]*$")
    return pandoc.path.join({prog.dir, (stem or base) .. ".def"})
  end
  if not def:find(".", 1, true) then def = def .. ".def" end
  if not def:find("/", 1, true) then return pandoc.path.join({prog.dir, def}) end
  if pandoc.path.is_absolute(def) then return def end
  return pandoc.path.join({pandoc.system.get_working_directory(), def})
end

local definition_hashes = {}
local function definition_hash(path)
  if definition_hashes[path] == nil then
    local bytes = read_bytes(path)
    definition_hashes[path] = bytes and pandoc.utils.sha1(bytes) or false
  end
  return definition_hashes[path]
end

-- The program's error line is the last line it prints.
local function last_line(output, status)
  local line = ""
  for l in (output or ""):gmatch("[^\r\n]+") do line = l end
  if line ~= "" then return line end
  return "no picture written" .. (status and " (exit status " .. tostring(status) .. ")" or "")
end

local function write_file(path, bytes)
  local f = io.open(path, "wb")
  if not f then return false end
  local ok = f:write(bytes)
  return f:close() and ok ~= nil
end

-- A suffix no other drawing uses, in this run or in another run at the same time.
local run_token, drawings = nil, 0
local function unique_suffix()
  if run_token == nil then
    local noise = read_bytes("/dev/urandom", 16) or ""
    run_token = pandoc.utils.sha1(noise .. tostring({}) .. os.time() .. os.clock()):sub(1, 12)
  end
  drawings = drawings + 1
  return run_token .. "-" .. drawings
end

-- Runs the program on text into the picture folder; returns the picture's path, or
-- nil and the reason. The text and the picture are written under unique names and
-- the picture is renamed when complete, so a name in the folder is a whole picture.
local function draw(prog, text, def_path, invert, format, name)
  local picture = pandoc.path.join({picture_dir, name .. "." .. format})
  if name ~= "" and readable(picture) then return picture end
  local stem = pandoc.path.join({picture_dir, (name ~= "" and name or "unnamed") .. "-" ..
                                 unique_suffix()})
  local text_file, part = stem .. ".txt", stem .. "." .. format
  if not write_file(text_file, text) then
    pcall(pandoc.pipe, "mkdir", {"-p", "--", picture_dir}, "")
    if not write_file(text_file, text) then return nil, "cannot write " .. text_file end
  end
  local parameters = {text_file, part, def_path}
  if invert then parameters[4] = "/i" end
  local ok, err = pcall(pandoc.pipe, prog.path, parameters, "")
  os.remove(text_file)
  local reason
  if not ok then
    reason = type(err) == "table" and last_line(err.output, err.error_code) or tostring(err)
  elseif not readable(part) then
    reason = last_line(err)
  elseif format == "svg" and (read_bytes(part) or ""):sub(1, 1) ~= "<" then
    reason = "this txt2pcx does not write SVG"
  elseif name == "" then
    reason = "cannot read the definition file " .. def_path
  end
  if reason then
    os.remove(part)
    return nil, reason
  end
  local renamed, rename_error = os.rename(part, picture)
  if not renamed then
    os.remove(part)
    return nil, rename_error
  end
  return picture
end

local function code_block(block)
  if not block.classes:includes("txt2pcx") then return nil end
  local attributes = block.attributes
  local invert = attributes.invert
  local format = attributes.format and attributes.format:lower() or default_format()
  if invert ~= nil and invert ~= "true" and invert ~= "false" then
    warn(block.text, 'invert= is true or false, not "' .. invert .. '"')
    return nil
  end
  if format ~= "png" and format ~= "svg" then
    warn(block.text, 'format= is png or svg, not "' .. format .. '"')
    return nil
  end
  local prog = find_program()
  if not prog then
    warn(block.text, "the txt2pcx program is not on PATH (or named by $TXT2PCX)")
    return nil
  end
  -- The block's text as written, in UTF-8, with a line end after its last line.
  local text = block.text:match("\n$") and block.text or block.text .. "\n"
  local def_path = definition_path(prog, attributes.def)
  local def_hash = definition_hash(def_path)
  local name = ""
  if def_hash then
    -- What makes the picture; the format is the name's extension. The same key as the
    -- Python integrations', so the names agree.
    name = pandoc.utils.sha1(table.concat({"txt2pcx picture 1", tostring(prog.size), def_hash,
                                           tostring(invert == "true"), text}, "\0"))
  end
  local picture, reason = draw(prog, text, def_path, invert == "true", format, name)
  if not picture then
    warn(block.text, reason)
    return nil
  end
  local alt = attributes.alt or block.text:match("^[^\n]*")
  return pandoc.Para({pandoc.Image({pandoc.Str(alt)}, picture, "",
                                   pandoc.Attr(block.identifier))})
end

return {
  {Meta = function(meta)
    if meta["txt2pcx-dir"] ~= nil then picture_dir = pandoc.utils.stringify(meta["txt2pcx-dir"]) end
  end},
  {CodeBlock = code_block},
}
