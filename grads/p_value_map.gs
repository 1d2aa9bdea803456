* p_value_map.gs: a map of the stations of a network, each marked by the
* class of its p-value at one hour, over coastlines, with a legend and a
* title that counts the stations of each class.
*
*   run p_value_map.gs FRAME_CTL STATIONS PNG TITLE ...
*
* FRAME_CTL: any descriptor that GrADS can open; only its file's presence
*   matters, the map takes its extent from STATIONS.
* STATIONS: a text file whose first line holds the extent of the map, "lon1
*   lon2 lat1 lat2", and every further line one station, "lon lat class code
*   dx dy label_dx label_dy justification" with class 1: p <= 0.001, 2: p <=
*   0.01, 3: p <= 0.05, 4: p > 0.05, 5: no data; the marker lies dx, dy
*   inches from the station's place (stations at the same place share a
*   ring, each joined to the place by a thin line), and its code at label_dx,
*   label_dy, starting there (justification l) or ending there (r). Up to 60
*   stations are labelled with their codes.
* PNG: the file to write (PNG whatever its name ends in).
* TITLE: words of the title, such as "p-values at 06 UTC".

function main(args)
  frame = subwrd(args, 1)
  stations = subwrd(args, 2)
  png = subwrd(args, 3)
  if (png = '')
    say 'usage: run p_value_map.gs FRAME_CTL STATIONS PNG TITLE ...'
    'quit'
    return
  endif
  title = rest_of(args, 4)

  res = read(stations)
  if (sublin(res, 1) != 0)
    say 'p_value_map.gs: cannot read 'stations
    'quit'
    return
  endif
  extent = sublin(res, 2)
  lon1 = subwrd(extent, 1)
  lon2 = subwrd(extent, 2)
  lat1 = subwrd(extent, 3)
  lat2 = subwrd(extent, 4)
  n = 0
  while (1)
    res = read(stations)
    if (sublin(res, 1) != 0)
      break
    endif
    n = n + 1
    _line.n = sublin(res, 2)
  endwhile
  rc = close(stations)

  'reinit'
  'open 'frame
  if (rc != 0)
    say 'p_value_map.gs: cannot open 'frame
    'quit'
    return
  endif
  class_colours()
  'set grads off'
  'set parea 0.8 10.2 1.3 7.2'
  'set lon 'lon1' 'lon2
  'set lat 'lat1' 'lat2
  if (lon2 - lon1 > 90)
    'set mpdset lowres'
  else
    'set mpdset mres'
  endif
  'set map 15 1 3'
  'set grid on 3 15'
  'set xlopts 1 4 0.13'
  'set ylopts 1 4 0.13'
  'set gxout contour'
  'set clevs -1000'
  'set ccolor 0'
  'set clab off'
  'd lat'

* Stations moved onto a ring: a thin line from their place to the marker.
  k = 1
  while (k <= n)
    dx = subwrd(_line.k, 5)
    dy = subwrd(_line.k, 6)
    if (dx != 0 | dy != 0)
      'q w2xy 'subwrd(_line.k, 1)' 'subwrd(_line.k, 2)
      x = subwrd(result, 3)
      y = subwrd(result, 6)
      'set line 1 1 1'
      'draw line 'x' 'y' 'x + dx' 'y + dy
      'draw mark 3 'x' 'y' 0.04'
    endif
    k = k + 1
  endwhile

* The most telling classes last, on top of the others.
  _count.1 = 0
  _count.2 = 0
  _count.3 = 0
  _count.4 = 0
  _count.5 = 0
  class = 5
  while (class >= 1)
    k = 1
    while (k <= n)
      if (subwrd(_line.k, 3) = class)
        'q w2xy 'subwrd(_line.k, 1)' 'subwrd(_line.k, 2)
        x = subwrd(result, 3)
        y = subwrd(result, 6)
        dx = subwrd(_line.k, 5)
        dy = subwrd(_line.k, 6)
        marker(class, x + dx, y + dy)
        if (n <= 60)
          label_x = x + subwrd(_line.k, 7)
          label_y = y + subwrd(_line.k, 8)
          justification = subwrd(_line.k, 9)
          'set strsiz 0.09'
          'set string 1 'justification' 3 0'
          'draw string 'label_x' 'label_y' 'subwrd(_line.k, 4)
        endif
        _count.class = _count.class + 1
      endif
      k = k + 1
    endwhile
    class = class - 1
  endwhile

  'set strsiz 0.2'
  'set string 1 c 6 0'
  'draw string 5.5 8.05 'title', 'n' stations'
  'set strsiz 0.15'
  'set string 1 c 4 0'
  'draw string 5.5 7.6 p <= 0.001: '_count.1'    <= 0.01: '_count.2'    <= 0.05: '_count.3'    > 0.05: '_count.4'    no data: '_count.5
  legend()
  'printim 'png' png x1100 y850 white'
  'quit'
return

* Colours 16 to 20 for the classes: from dark red for the smallest p-values
* to blue for p > 0.05, grey for stations without data.
function class_colours()
  'set rgb 16 150 0 0'
  'set rgb 17 230 60 20'
  'set rgb 18 250 175 30'
  'set rgb 19 40 110 200'
  'set rgb 20 160 160 160'
return

* A filled circle in the class's colour with a black rim; an open grey one
* for a station without data.
function marker(class, x, y)
  if (class = 5)
    'set line 20 1 6'
    'draw mark 2 'x' 'y' 0.15'
    return
  endif
  'set line 'class + 15
  'draw mark 3 'x' 'y' 0.17'
  'set line 1 1 3'
  'draw mark 2 'x' 'y' 0.17'
return

* A row of the five classes under the map; each station is in the first
* class that holds its p-value.
function legend()
  label.1 = 'p <= 0.001'
  label.2 = 'p <= 0.01'
  label.3 = 'p <= 0.05'
  label.4 = 'p > 0.05'
  label.5 = 'no data'
  'set strsiz 0.13'
  'set string 1 l 4 0'
  x = 1.2
  class = 1
  while (class <= 5)
    marker(class, x, 0.45)
    'draw string 'x + 0.18' 0.45 'label.class
    x = x + 1.95
    class = class + 1
  endwhile
return

* The words of text from word n to the end.
function rest_of(text, n)
  rest = ''
  word = subwrd(text, n)
  while (word != '')
    rest = rest' 'word
    n = n + 1
    word = subwrd(text, n)
  endwhile
return substr(rest, 2, math_strlen(rest))
