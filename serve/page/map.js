// The map page of orvik serve: the charts' tiles in a scheme, their
// outlines (a click names the chart), a scale bar in metres and nautical
// miles and the position under the pointer in degrees and minutes.
(function () {
  'use strict';
  var body = document.body;
  var text = function (key) { return body.getAttribute('data-' + key) || key; };
  var schemes = ['day', 'dusk', 'night'];
  var scheme = schemes.indexOf(body.getAttribute('data-scheme')) >= 0 ? body.getAttribute('data-scheme') : 'day';

  var map = L.map('map', { zoomSnap: 1, worldCopyJump: true });
  var state = { map: map, tiles: null, outlines: null, ready: false, scheme: scheme, tilejson: null };
  window.orvikMap = state;

  function tileLayer(s, tj) {
    var layer = L.tileLayer('/tiles/' + s + '/{z}/{x}/{y}.png', {
      minZoom: tj.minzoom, maxZoom: tj.maxzoom + 2, maxNativeZoom: tj.maxzoom, minNativeZoom: tj.minzoom,
      attribution: tj.attribution, tileSize: 256
    });
    layer.on('loading', function () { state.ready = false; });
    layer.on('load', function () { state.ready = true; });
    return layer;
  }

  function setScheme(s, tj) {
    if (state.tiles) map.removeLayer(state.tiles);
    state.ready = false;
    state.scheme = s;
    state.tiles = tileLayer(s, tj).addTo(map);
    state.tiles.bringToBack();
    schemes.forEach(function (n) { body.classList.toggle(n, n === s); });
    var buttons = document.querySelectorAll('.orvik-schemes button');
    for (var i = 0; i < buttons.length; i++) buttons[i].classList.toggle('active', buttons[i].value === s);
  }

  // Degrees and minutes to three decimals: 50°00.300'N 001°02.000'W.
  function dm(value, positive, negative, width) {
    var hemisphere = value < 0 ? negative : positive;
    var minutes = Math.round(Math.abs(value) * 60000) / 1000;
    var degrees = Math.floor(minutes / 60);
    minutes = minutes - degrees * 60;
    var d = String(degrees);
    while (d.length < width) d = '0' + d;
    var m = minutes.toFixed(3);
    if (minutes < 10) m = '0' + m;
    return d + '\u00b0' + m + '\'' + hemisphere;
  }
  state.formatPosition = function (lat, lon) {
    lon = ((lon + 180) % 360 + 360) % 360 - 180;
    return dm(lat, 'N', 'S', 2) + ' ' + dm(lon, 'E', 'W', 3);
  };

  var Position = L.Control.extend({
    options: { position: 'bottomleft' },
    onAdd: function () {
      this._div = L.DomUtil.create('div', 'orvik-position');
      this._div.textContent = '\u00a0';
      return this._div;
    },
    show: function (latlng) { this._div.textContent = state.formatPosition(latlng.lat, latlng.lng); }
  });
  var position = new Position().addTo(map);
  map.on('mousemove', function (e) { position.show(e.latlng); });

  // Leaflet's scale bar, its second line in nautical miles.
  var NauticalScale = L.Control.Scale.extend({
    _addScales: function (options, className, container) {
      L.Control.Scale.prototype._addScales.call(this, options, className, container);
      this._nScale = L.DomUtil.create('div', className, container);
    },
    _updateScales: function (maxMeters) {
      L.Control.Scale.prototype._updateScales.call(this, maxMeters);
      var nm = maxMeters / 1852;
      var steps = [0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000];
      var n = steps[0];
      for (var i = 0; i < steps.length; i++) if (steps[i] <= nm) n = steps[i];
      this._updateScale(this._nScale, n + ' NM', n / nm);
    }
  });
  state.scaleBar = new NauticalScale({ metric: true, imperial: false, maxWidth: 150 }).addTo(map);

  function popup(p) {
    var div = document.createElement('div');
    var name = document.createElement('b');
    name.className = 'orvik-chart-name';
    name.textContent = p.name;
    div.appendChild(name);
    var lines = [[text('number'), p.number], [text('scale'), '1:' + p.scale], [text('edition'), p.edition || '\u2013']];
    lines.forEach(function (l) {
      div.appendChild(document.createElement('br'));
      div.appendChild(document.createTextNode(l[0] + ': ' + l[1]));
    });
    return div;
  }

  function load(url) {
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error(url + ': ' + r.status);
      return r.json();
    });
  }

  Promise.all([load('/tiles/' + scheme + '.json'), load('/charts.geojson')]).then(function (all) {
    var tj = all[0], charts = all[1];
    state.tilejson = tj;
    var Schemes = L.Control.extend({
      options: { position: 'topright' },
      onAdd: function () {
        var div = L.DomUtil.create('div', 'orvik-schemes');
        schemes.forEach(function (s) {
          var b = L.DomUtil.create('button', '', div);
          b.value = s;
          b.type = 'button';
          b.textContent = text(s);
          L.DomEvent.on(b, 'click', function (e) { L.DomEvent.stop(e); setScheme(s, tj); });
        });
        L.DomEvent.disableClickPropagation(div);
        return div;
      }
    });
    new Schemes().addTo(map);
    // The larger scales last, so that they lie on top and take the click.
    charts.features.sort(function (a, b) { return b.properties.scale - a.properties.scale; });
    state.outlines = L.geoJSON(charts, {
      style: { color: '#c0187a', weight: 2, fill: true, fillOpacity: 0 },
      onEachFeature: function (f, layer) { layer.bindPopup(function () { return popup(f.properties); }); }
    }).addTo(map);
    L.control.layers(null, (function () { var o = {}; o[text('outlines')] = state.outlines; return o; })(),
                     { collapsed: false, position: 'topright' }).addTo(map);
    var b = tj.bounds;
    map.fitBounds([[b[1], b[0]], [b[3], b[2]]]);
    setScheme(scheme, tj);
  }).catch(function (e) {
    var div = document.createElement('div');
    div.className = 'orvik-position';
    div.textContent = text('none') + ' (' + e.message + ')';
    document.getElementById('map').appendChild(div);
  });
}());
